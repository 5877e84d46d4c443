// The things a bowling club is made of, drawn at the scale of the far end
// of the green: trees, hedges, clouds, buildings, people, benches.
#pragma once

#include "data/scenegen/paint.h"

namespace scenegen {

void sky(int top, int bottom);
void cloud(float cx, float cy, float w, float h, Rng& rng);
// A ridge of hills from x1 to x2 whose top follows a sum of waves.
void hills(int x1, int x2, int baseY, float height, float phase, int a, int bottomY);
void broadTree(float cx, int baseY, float w, float h, Rng& rng);
void poplar(float cx, int baseY, float w, float h, Rng& rng);
void conifer(float cx, int baseY, float w, float h, Rng& rng);
void hedge(int x1, int x2, int top, int bottom, Rng& rng);
// A row of small bushes along the top of a hedge or in the distance.
void treeLine(int x1, int x2, int baseY, int height, Rng& rng);

struct Building {
  int x1, x2;      // wall
  int top, base;   // wall top (eaves) and ground
  int roofHeight;  // ridge above the eaves
  int wall, roof, trim;
};
void house(const Building& b, int windows);
void window(int x, int y, int w, int h, int frame);
void picketFence(int x1, int x2, int top, int bottom, int a);
void railFence(int x1, int x2, int top, int bottom, int a);
void flag(int x, int top, int base, int colour);

// People at the far bank, feet (or seat) on baseY; `h` about 28 standing.
void standingFigure(int x, int baseY, int h, int shirt, int trousers, int hat);
void seatedFigure(int x, int baseY, int shirt, int hat);
void bench(int x1, int x2, int baseY, int a);

}  // namespace scenegen
