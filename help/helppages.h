// The in-game help: six pages of keys and rules, leafed through with keys.
#pragma once

#include <string>
#include <vector>

constexpr int kHelpPages = 6;

// One line of a page, UTF-8. A bias line draws its "Θ" in `biasAttr`.
struct HelpLine {
  int attr = 7;
  const char* text = "";
  int biasAttr = 0;
};

const std::vector<HelpLine>& helpPage(int page);  // 1..kHelpPages
// The page shown after `key` on `page`; 0 leaves the help.
int pageAfterKey(int page, const std::string& key);

void setUpHelpScreen();
void drawHelpPage(int page);
void leaveHelp();
// The whole help run: set-up, pages until the player leaves, leaving.
void showHelpPages();
