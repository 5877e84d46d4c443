// The game's format in play (contract/game_format.h): the bowls of an end
// and a game over a set number of ends.
#pragma once

#include <string>

#include "contract/game_format.h"

extern GameFormat gameFormat;

// The bowls of one end: objects 1 .. lastBowl() are bowled (8 with four
// bowls a player, always 8 in the learning edition).
int lastBowl();
// Read at the start and after the settings editor. A file that is there
// but is not taken plays the standard format and leaves a note here.
void takeGameFormat();
bool ratedFormat();      // only the standard format is rated
void noteFormatEnd();    // a counted end of the game
void resetFormatEnds();  // a new game
// The game over its ends is decided: the winner, or a drawn game.
bool endsFormatWinTest();
// At the exit: the ends played of an unfinished game over ends kept; the
// text says what could not be saved (empty when all is well).
std::string keepFormatAtExit();
// Why the game just won is not rated, for the screen after the game.
std::string notRatedText();
