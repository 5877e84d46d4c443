/*
 * Runs the help as a keyboard loop over a fixed table of pages. showHelpPages sets up the screen,
 * then alternates between drawing the current page and asking pageAfterKey where the pressed key
 * leads, until the answer is 0; leaveHelp then resets colours and clears. The page number is what
 * travels round the loop. Palette entry 7 is shared state: set-up gives it one value, page 1
 * another, and leaving puts it back, so these steps must keep their order. The texts are UTF-8 and
 * become code page 437 just before printing.
 */
#include "help/helppages.h"

#include "platform/keys.h"
#include "platform/platform.h"

namespace {

// These are palette entries, not colours. setUpHelpScreen gives entry 14 the value 54, and
// drawHelpPage reprograms entry 7, so ordinary text can change colour without a change to the
// table.
constexpr int kHeading = 14;
constexpr int kText = 7;
// A single byte, because it is searched for after the conversion from UTF-8, where the same sign
// takes two bytes.
constexpr char kBias = '\xE9';  // code page 437 "Θ"

// The third value, 0, marks a line without a coloured sign. HelpLine keeps just the pointer, so
// the text must live as long as the table does, as string literals do.
HelpLine h(const char* t) { return {kHeading, t, 0}; }
HelpLine t(const char* t) { return {kText, t, 0}; }
// Here attr colours the sign alone; the rest of the line stays in kText. It must not be 0, which
// would print the line in one colour, and the text must hold a Θ for printHelpLine to split at.
HelpLine bias(const char* t, int attr) { return {kText, t, attr}; }
HelpLine blank() { return {kText, "", 0}; }

// Each page starts below one blank row, so it holds at most 24 lines.
const std::vector<HelpLine> kPages[kHelpPages] = {
    {
        h(" DU-VIVIZ 2.42, IN-GAME-HELP ( MAIN GAME KEYS )"),
        blank(),
        t(" [<─]     MOVE AIM GUIDE LEFT........................ ADD [SHIFT] FOR ACCURACY"),
        t(" [─>]     MOVE AIM GUIDE RIGHT....................... ADD [SHIFT] FOR ACCURACY"),
        t(" [↑]      START OR STOP FOREHAND BOWL................ ADD [SHIFT] FOR ACCURACY"),
        t(" [↓]      START OR STOP BACKHAND BOWL................ ADD [SHIFT] FOR ACCURACY"),
        t(" [-]      MAKE GAME FASTER............... REDUCES THE GRAPHICS QUALITY & DELAY"),
        t(" [+]      MAKE GAME SLOWER............. INCREASES THE GRAPHICS QUALITY & DELAY"),
        blank(),
        t(" [ESC]    EXIT GAME...................... NEVER MULTITASK, OR CLOSE AT WINDOWS"),
        t(" [SHIFT]  INCREASES ACCURACY (TOGGLE)..................... IN AIMING AND FORCE"),
        t(" [*]      RE-CALIRBRATE ACCURACY TOGGLE.......... NOW = NEUTRAL - OFF POSITION"),
        t(" [ENTER]  DRIVE / NORMAL SHOT TOGGLE................. POSITIONS STAY IN MEMORY"),
        t(" [N]      PLAY NEXT END........................ PRESS [O] TO CHANGE SCENE ONLY"),
        t(" [\"]      SINGLE PLAYER / 2-PLAYER TOGGLE................. SINGLE PLAYER Vs PC"),
        t(" [R]      RESTART GAME................................. TOTALS ARE 0 , 0 AGAIN"),
        t(" [D]      DEMO GAME TOGGLE ................. PLAYS PC TO PC GAME, FOR LEARNING"),
        t(" [F1]     IN GAME HELP........................ READ THIS ANYTIME DURING A GAME"),
        t(" [TAB]    STOP ALL BOWLS...................... ONLY AVAILABLE IN PRACTICE MODE"),
        t(" [J][K]   MOVE JACK LEFT / RIGHT................. ONLY AVAILABLE IN LEARN GAME"),
        blank(),
        t(" 1 , 2    VIEW / ZOOM      1 = STANDARD MAT VIEW    2 = ZOOM RINK HALFWAY (2x)"),
        t(" 3 , 4    BASIC KEYS       3 = ZOOM OF JACK (4x)    4 = ZOOM CURRENT BOWL (4x)"),
    },
    {
        // Each group's keys follow its heading directly; blank rows part the groups.
        h(" NEW GAME - OPTIONS ( SELECTED BEFORE THE START OF A GAME )"),
        t(" [INSERT] INCREASE PC AIMING SKILLS............. BOWLS REST CLOSER TO THE JACK"),
        t(" [DELETE] DECREASE PC AIMING SKILLS.............. BOWLS REST FURTHER FROM JACK"),
        t(" [E]      DOUBLE / SINGLE END SELECTOR...... WIND IS THE SAME IN PRACTICE MODE"),
        bias(" [F5]     SELECT BOWL BIAS RATE Θ.............................. XTRA-LITE TURN", 14),
        bias(" [F6]     SELECT BOWL BIAS RATE Θ................................... LITE TURN", 12),
        bias(" [F7]     SELECT BOWL BIAS RATE Θ......................... (PC DEFAULT) MEDIUM", 9),
        bias(" [F8]     SELECT BOWL BIAS RATE Θ.................................. HEAVY TURN", 3),
        blank(),
        h(" NEW END - STANDARD OPTIONS ( SET AT THE START OF EACH END )"),
        t(" [HOME]   MOVE MAT-UP        [END]      MOVE MAT-DOWN        SET BY 1ST BOWLER"),
        t(" [PAGEUP] MOVE JACK-UP       [PAGEDOWN] MOVE JACK-DOWN       SET BY 1ST BOWLER"),
        blank(),
        h(" MORE ADVANCED KEY OPTIONS ( FOR MORE CHANGES TO THE GAME )"),
        t(" [F2]     ENTER SETTINGS/INFO EDITOR................... EDIT STYLE, SOUND, ETC"),
        t(" [F3]     LOAD NEXT SCENERY ........................ GO TO NEXT LEARNING SCENE"),
        t(" [F4]     CHANGE SEASON / TIME........... SUMMER, WINTER, SPRING/AUTUMN, NIGHT"),
        t(" [A]      CHANGE ACTUAL BOWLS COLOR............. BOWLS RED/BLUE OR BLACK/BLACK"),
        t(" [;]      SWAP BOWL ORDER.............................. RED OR BLUE STARTS 1ST"),
        t(" [C]      SWAP TEAM COLOR...................... SWAP BLUE TO RED & RED TO BLUE"),
    },
    {
        h(" THE BASICS OF LAWN BOWLS..."),
        blank(),
        t(" Each side has four bowls, and the sides bowl in turn from the mat. The aim"),
        t(" is to get your bowls as close as possible to the white jack. When all eight"),
        t(" bowls of an end are played, the side with the bowl nearest to the jack"),
        t(" scores one point for each of its bowls nearer to the jack than the nearest"),
        t(" bowl of the other side: at most four points in one end. Ends are played in"),
        t(" alternate directions, and the points add up until one side reaches the"),
        t(" winning score, or, in some club games, until a set number of ends is played."),
        blank(),
        h(" Main exceptions to this Basic rule;"),
        blank(),
        t(" * A jack that is knocked outside the sideline restarts the end."),
        t(" * A bowl that touches the jack while it is being bowled is a toucher."),
        t("   Touchers stay in play: on the green, outside the sideline or in the ditch."),
        t(" * A bowl in the ditch that is not a toucher is out of play until next end."),
        t(" * With the jack in the ditch play goes on, but no new touchers can be made,"),
        t("   and a new bowl must come to rest on the green to score."),
        t(" * A bowl that stops outside the sideline and is not a toucher is out of"),
        t("   play until the next end."),
        blank(),
        t(" In DU-viviz, Scoring bowls are marked with a circle, the touchers are marked"),
        t(" with a dot. Rules may vary, these are the basic rules for Australian clubs."),
    },
    {
        h(" WHY DU-VIVIZ WAS MADE..."),
        blank(),
        t(" DU-viviz is a free 3-D lawn bowls game for beginners who want to learn the"),
        t(" game, and for experienced players who want a roll-up on a rainy day."),
        blank(),
        h(" WHERE DU-VIVIZ DIFFERS FROM CLUB BOWLS..."),
        blank(),
        t(" * In practice mode the PC does not move the mat, in tournament mode it does."),
        t(" * The first bowl of each end goes to each player in turn. Press [;] quickly"),
        t("   at the start of an end, before the first bowl, to change who bowls first."),
        t(" * Bowls come to rest sooner than on a real green, to speed up play. Press"),
        t("   [-] or [+] to make the whole game faster or slower."),
        t(" * The jack is pre-rolled to a random place, but on the first turn of an end"),
        t("   the first bowler may still move it, and the mat too (see page 2)."),
        t(" * No extra video card is needed: a standard 16-colour screen will do."),
        blank(),
        h(" HOW TO BOWL..."),
        blank(),
        t(" Aim with [<─] and [─>]. Press [↑] to start a forehand or [↓] to start a"),
        t(" backhand swing, then press a key again to let the bowl go: the longer the"),
        t(" swing, the heavier the bowl, and each tap of [SPACE] while you swing adds"),
        t(" extra weight. A bowl curls towards its bias as it slows down, so aim wide of"),
        t(" the jack and let the bias bring it in. The plan map on the right shows where"),
        t(" every bowl lies; the gauges show the weight and the wind."),
    },
    {
        h(" SUPPORT NOTES..."),
        blank(),
        t(" DU-viviz players keep in touch in a discussion group of their own. Ask your"),
        t(" questions there, swap scenery and world-ranking files, report a problem or"),
        t(" share your best score. Answers come from other players, and from the author"),
        t(" as time allows. When you report a problem, please say which edition you"),
        t(" play (the play edition or the learning edition), what you pressed just"),
        t(" before it, and what the screen showed."),
        blank(),
        h(" ACKNOWLEDGEMENTS..."),
        blank(),
        t(" Many thanks to the bowlers of the local club, who explained the finer points"),
        t(" of the game; to the players who tried the early versions and sent in their"),
        t(" ideas and bug reports; and to everyone who drew and shared new scenery."),
        blank(),
        h(" MORE INFORMATION..."),
        blank(),
        t(" Read the README text that comes with the game for the disclaimer notes,"),
        t(" the common problems with their solutions, and more hints on playing well."),
        t(" If the game runs too fast or too slow on your PC, press [-] or [+], or set"),
        t(" the speed in the settings editor with [F2]."),
    },
    {
        h(" WHAT IS NEW IN THIS EDITION..."),
        blank(),
        t(" * Tutorials: a learning edition with learning scenes of its own."),
        t(" * Improved scenes, and a choice of play scenes and learn scenes."),
        t(" * More random greens: a new grass speed every end, and a wind that drifts."),
        t(" * Faster help: press [F1] at any time, [HOME] returns to the first page."),
        blank(),
        h(" PLANS FOR THE NEXT VERSION..."),
        blank(),
        t(" More scenery, more tutorials and a smarter PC player. Ideas are welcome in"),
        t(" the discussion group."),
        blank(),
        h(" PERSONAL NOTES..."),
        blank(),
        t(" DU-viviz is free: pass it on to your friends and your club, but pass it on"),
        t(" whole, and please do not modify it. If you make new scenery, keep it apart"),
        t(" from the official download, so that every player keeps a clean copy."),
        t(" And if you have enjoyed these bowls, why not join a bowling club near you?"),
        t(" The real green is even better."),
        blank(),
        h(" PRESS [↓] TO CONTINUE BACK TO THE GAME... "),
    },
};

// Prints a plain line in one piece and a bias line in three: the text before the sign, the sign,
// and the text after it.
void printHelpLine(int row, const HelpLine& line) {
  // The conversion comes first so that one byte stands for one character; the positions used for
  // the split depend on that.
  const std::string text = kx::cp437(line.text);
  kx::locate(row, 1);
  if (line.biasAttr == 0) {
    kx::color(line.attr);
    kx::print(text);
    return;
  }
  // Finds the first Θ. In the [F5] line it is at index 32, so 32 characters print in attribute 7,
  // the sign in 14 and the rest in 7 again. With no Θ, mark would be npos and substr(mark, 1)
  // would throw std::out_of_range.
  const size_t mark = text.find(kBias);
  kx::color(line.attr);
  kx::print(text.substr(0, mark));
  kx::color(line.biasAttr);
  kx::print(text.substr(mark, 1));
  // The line's own colour has to be set again after the sign. No new locate is needed, as each
  // print carries on where the one before it stopped.
  kx::color(line.attr);
  kx::print(text.substr(mark + 1));
}

}  // namespace

// Pages count from 1 and the table from 0, so page 6 is kPages[5]. The range is not checked here:
// the 0 that pageAfterKey returns for leaving must not be passed in.
const std::vector<HelpLine>& helpPage(int page) { return kPages[page - 1]; }

// Home and ESC work the same on every page. Keys not named here count as "next", so a player can
// leaf through the help with, say, the space bar.
int pageAfterKey(int page, const std::string& key) {
  if (key == kx::key::Home) return 1;
  if (key == kx::key::Esc) return 0;
  // Going back stops at page 1 instead of giving 0, which would close the help.
  if (key == kx::key::PgUp || key == kx::key::Up) return page > 1 ? page - 1 : 1;
  // Going on from the last page ends the help: page 5 gives 6, and page 6 gives 0.
  return page < kHelpPages ? page + 1 : 0;
}

// Must run before the first drawHelpPage, which selects no screen page itself and draws on the one
// made active here.
void setUpHelpScreen() {
  // Drawn on page 1 behind the game's picture, then shown.
  kx::screen(1, 0);
  // The position in the list is the palette entry: entry 9 gets 1 and entry 12 gets 4, for
  // example. The first value is just a filler, because the loop starts at 1.
  static const int kColours[16] = {0, 8, 42, 0, 32, 48, 34, 7, 56, 1, 14, 31, 4, 16, 54, 63};
  for (int a = 1; a < 16; ++a) kx::palette(a, kColours[a]);
  kx::color(kText, 42);
  // Showing the page comes last, so the new palette is already in place when it appears.
  kx::screen(1, 1);
}

// Draws a whole page afresh, so it works for a step in either direction and for a jump to page 1.
void drawHelpPage(int page) {
  // Page 1 is the first page drawn in a run, so this happens before any other page is seen. Entry
  // 7 goes from the 7 of the set-up to 63 and stays there for the later pages; coming back to page
  // 1 sets the same values again.
  if (page == 1) {
    kx::color(9, 42);
    kx::palette(7, 63);
  }
  // Lines are not padded to full width and pages differ in length, so without this the ends of the
  // previous page's lines would remain.
  kx::cls();
  // Placed row by row: printing on the last row must not scroll the page.
  const std::vector<HelpLine>& lines = helpPage(page);
  // Index 0 goes to row 2, which leaves row 1 blank. The longest page, the fourth, has 24 lines,
  // so its last one lands on row 25.
  for (size_t i = 0; i < lines.size(); ++i) printHelpLine(static_cast<int>(i) + 2, lines[i]);
}

// Undoes the change page 1 made to entry 7 (63 back to 7) and clears the page, so no help text is
// left on it.
void leaveHelp() {
  kx::palette(3, 0);
  kx::palette(7, 7);
  kx::color(7, 0);
  kx::cls();
}

void showHelpPages() {
  setUpHelpScreen();
  // Starting at 1 guarantees that a page is drawn before a key is read, and that the colours of
  // page 1 are set.
  int page = 1;
  while (page != 0) {
    drawHelpPage(page);
    // waitKey gives ESC once the window is closed, which leaves the help.
    page = pageAfterKey(page, kx::waitKey());
  }
  // Reached by both ways out, ESC and stepping past the last page, since each makes page 0.
  leaveHelp();
}
