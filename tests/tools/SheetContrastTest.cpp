// The entry pages' style sheets, light and dark: every text colour against the background it is
// drawn on reaches WCAG AA's 4.5:1, and both sheets style the same elements.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tools/dictbuild/Builder.h"

namespace {

struct Rule {
  std::string selector;
  std::map<std::string, std::string> declarations;
};

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  const auto e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::vector<Rule> Parse(std::string css) {
  css = std::regex_replace(css, std::regex(R"(/\*[\s\S]*?\*/)"), "");
  std::vector<Rule> rules;
  const std::regex rule(R"(([^{}]+)\{([^{}]*)\})");
  for (std::sregex_iterator it(css.begin(), css.end(), rule), end; it != end; ++it) {
    Rule r{Trim((*it)[1]), {}};
    const std::string body = (*it)[2];
    const std::regex declaration(R"(([a-z-]+)\s*:\s*([^;]+))");
    for (std::sregex_iterator d(body.begin(), body.end(), declaration); d != end; ++d) {
      r.declarations[(*d)[1]] = Trim((*d)[2]);
    }
    rules.push_back(std::move(r));
  }
  return rules;
}

// Relative luminance of a #rrggbb or #rgb colour (WCAG 2).
double Luminance(const std::string& colour) {
  std::string hex = colour.substr(1);
  if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
  const auto channel = [&](int i) {
    const double c = std::stoi(hex.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(0) + 0.7152 * channel(1) + 0.0722 * channel(2);
}

double Contrast(const std::string& a, const std::string& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Pair {
  std::string selector, text, background;
  double ratio;
};

// Each rule's text colour (its own or the page's) on its background (its own or the page's).
std::vector<Pair> TextOnBackground(const std::vector<Rule>& rules) {
  std::string pageText, pageBackground;
  for (const auto& r : rules) {
    if (r.selector == "body") {
      pageText = r.declarations.at("color");
      pageBackground = r.declarations.at("background-color");
    }
  }
  EXPECT_FALSE(pageText.empty());
  std::vector<Pair> pairs;
  for (const auto& r : rules) {
    const auto text = r.declarations.find("color");
    const auto background = r.declarations.find("background-color");
    if (text == r.declarations.end() && background == r.declarations.end()) continue;
    Pair p{r.selector, text != r.declarations.end() ? text->second : pageText,
           background != r.declarations.end() ? background->second : pageBackground, 0};
    p.ratio = Contrast(p.text, p.background);
    pairs.push_back(p);
  }
  return pairs;
}

const struct {
  const char* name;
  const char* (*sheet)();
} kSheets[] = {{"encd.css", enci::StyleSheet}, {"encd-dark.css", enci::DarkStyleSheet}};

TEST(SheetContrast, EveryTextColourReachesAaOnItsBackground) {
  for (const auto& s : kSheets) {
    const auto pairs = TextOnBackground(Parse(s.sheet()));
    EXPECT_GT(pairs.size(), 15u) << s.name;
    for (const auto& p : pairs) {
      EXPECT_GE(p.ratio, 4.5) << s.name << " " << p.selector << ": " << p.text << " on "
                              << p.background;
    }
  }
}

TEST(SheetContrast, BothSheetsStyleTheSameElementsAndTheDarkOneIsDark) {
  std::vector<std::set<std::string>> selectors;
  for (const auto& s : kSheets) {
    selectors.emplace_back();
    for (const auto& r : Parse(s.sheet())) selectors.back().insert(r.selector);
  }
  EXPECT_EQ(selectors[0], selectors[1]);
  const auto dark = Parse(enci::DarkStyleSheet());
  for (const auto& r : dark) {
    if (r.selector == "body") {
      EXPECT_LT(Luminance(r.declarations.at("background-color")), 0.05);
    }
  }
}

// The formula itself, on the pairs WCAG's own examples give.
TEST(SheetContrast, FormulaGivesTheKnownRatios) {
  EXPECT_NEAR(Contrast("#000000", "#ffffff"), 21.0, 1e-9);
  EXPECT_NEAR(Contrast("#777777", "#ffffff"), 4.48, 0.01);
  EXPECT_NEAR(Contrast("#767676", "#ffffff"), 4.54, 0.01);
  EXPECT_NEAR(Contrast("#fff", "#ffffff"), 1.0, 1e-9);
}

}  // namespace
