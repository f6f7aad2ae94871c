#pragma once

// What the user is told when something fails: one error type whose text is Qt text, made
// where the failure is known, so nothing above has to know which encoding it came in. The
// error box shows Text(); what() keeps the bytes the thrower's own callers read (the stores'
// GBK, the readers' UTF-8).

#include <QString>
#include <stdexcept>
#include <string>

class EUserError : public std::runtime_error {
 public:
  explicit EUserError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  EUserError(const QString& text, const std::string& what)
      : std::runtime_error(what), text_(text) {}

  const QString& Text() const noexcept { return text_; }

 private:
  QString text_;
};
