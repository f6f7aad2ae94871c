#include "ui/PageZoom.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QSettings>
#include <QShortcut>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace ui {

namespace {

const QString kSettingsKey = QStringLiteral("view/zoom");

int NearestStep(int percent) {
  const auto& steps = TPageZoom::kSteps;
  return *std::min_element(steps.begin(), steps.end(), [percent](int a, int b) {
    return std::abs(a - percent) < std::abs(b - percent);
  });
}

}  // namespace

TPageZoom::TPageZoom(QString settingsFile, QObject* parent)
    : QObject(parent), settingsFile_(std::move(settingsFile)) {
  if (settingsFile_.isEmpty()) return;
  bool ok = false;
  const int remembered =
      QSettings(settingsFile_, QSettings::IniFormat).value(kSettingsKey).toInt(&ok);
  if (ok) percent_ = NearestStep(remembered);
}

void TPageZoom::SetPercent(int percent) {
  const int step = NearestStep(percent);
  if (step == percent_) return;
  percent_ = step;
  if (!settingsFile_.isEmpty()) {
    QSettings(settingsFile_, QSettings::IniFormat).setValue(kSettingsKey, percent_);
  }
  emit Changed(percent_);
}

void TPageZoom::Step(int steps) {
  const auto at = std::find(kSteps.begin(), kSteps.end(), percent_) - kSteps.begin();
  const auto last = static_cast<std::ptrdiff_t>(kSteps.size()) - 1;
  SetPercent(kSteps[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(at + steps, 0, last))]);
}

std::optional<TPageZoom::TKeyAction> TPageZoom::ActionOf(const QKeyEvent& event) {
  const Qt::KeyboardModifiers held = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  if (held != Qt::ControlModifier) return std::nullopt;
  switch (event.key()) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      return TKeyAction::In;
    case Qt::Key_Minus:
      return TKeyAction::Out;
    case Qt::Key_0:
      return TKeyAction::Reset;
    default:
      return std::nullopt;
  }
}

bool TPageZoom::Apply(const QKeyEvent& event) {
  const auto action = ActionOf(event);
  if (!action) return false;
  switch (*action) {
    case TKeyAction::In:
      ZoomIn();
      break;
    case TKeyAction::Out:
      ZoomOut();
      break;
    case TKeyAction::Reset:
      Reset();
      break;
  }
  return true;
}

void AddZoomKeys(QWidget& window, TPageZoom& zoom) {
  const struct {
    QKeySequence keys;
    void (TPageZoom::*act)();
  } bindings[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_Equal), &TPageZoom::ZoomIn},
      {QKeySequence(Qt::CTRL | Qt::Key_Plus), &TPageZoom::ZoomIn},
      {QKeySequence(Qt::CTRL | Qt::Key_Minus), &TPageZoom::ZoomOut},
      {QKeySequence(Qt::CTRL | Qt::Key_0), &TPageZoom::Reset},
  };
  for (const auto& b : bindings) {
    auto* shortcut = new QShortcut(b.keys, &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &zoom, b.act);
  }
}

}  // namespace ui
