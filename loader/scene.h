// Painting a scene into page 0 for the game to take over: the built-in
// scene 0 from the runs of KXSWAD.KXB, or a scene bitmap KX-SCNnn.BMP; then
// the plan header block and the frame, and the check of the header block
// against KXloader.dat. Shared by kxloader and the build's check-data tool.
#pragma once

#include <string>

// The check key: k runs from kCheckKeyStart up by one per line and after
// passing kCheckKeyTop starts again at 1. A line of KXloader.dat holds
// r + kCheckKeyFactor * k, p + k, c + k for row r, column c, colour p.
constexpr int kCheckKeyStart = 57;
constexpr int kCheckKeyFactor = 13;
constexpr int kCheckKeyTop = 389;
constexpr int kCheckColumns = 154;
constexpr int kCheckRows = 16;
constexpr int kCheckLines = kCheckColumns * kCheckRows;
constexpr int kCheckLeft = 483;  // the block sits at (483, 0) on page 0

constexpr int kBitmapRows = 126;
constexpr int kBitmapRecords = 129;

int nextCheckKey(int k);

// Page 1 set up and showing, page 0 drawn on; returns the scene file name
// made from the two digits read back from the screen.
std::string prepareLoadScreen(float n);
// Draws scene n into page 0 and finishes it (header block, frame). False
// when the scene bitmap is missing (a short one is deleted).
bool paintScene(float n, const std::string& fileName);

void drawBuiltInScene();
// One run of KXSWAD.KXB, from (x, y) to (x + length, y); colour 0 is 3.
void drawRun(float x, float y, float colour, float length);
bool drawBitmapScene(const std::string& fileName);
void finishScenePicture();

// True when the block on page 0 matches KXloader.dat; a missing or short
// file fails.
bool checkSceneBlock();
// KXloader.dat made from the block now on page 0.
bool writeCheckData(const std::string& name);
