// Scaling by coverage: a window pixel is the average of the source pixels
// under it, weighed by area. Scaling up, a window pixel covers at most two
// source pixels along each axis, so only the pixel a block edge crosses is
// mixed: the two axes are done one after the other, a source row across
// first (kept for the next window row that needs it), then down.
#include "platform/linux/scaler.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"

namespace kx::rt {
namespace {

constexpr int kFull = 256;  // a share of 256 is the whole pixel

inline uint32_t mixColour(uint32_t a, uint32_t b, uint32_t share) {
  const uint32_t keep = kFull - share;
  const uint32_t rb = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * share) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * share) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// A window row between two rows across: mixColour() of each pair, four at
// a time where SSE2 is there (the same sums, so the same result). A pair of
// equal colours comes out as it went in.
void mixRows(const uint32_t* a, const uint32_t* b, uint32_t share, uint32_t* dst, int n) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi16(int16_t(kFull - share));
  const __m128i part = _mm_set1_epi16(int16_t(share));
  for (; x + 4 <= n; x += 4) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), keep),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), part)),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), keep),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), part)),
                                      8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < n; ++x) dst[x] = mixColour(a[x], b[x], share);
}

// Source row `row` scaled across into `out` (the picture's width): the row
// through the palette first, then each window pixel mixed from the two
// colours it covers (a share of 0 leaves the first as it is): no branch per
// pixel, and four pixels at a time where SSE2 is there.
void scaleAcross(const Scaler& s, const uint8_t* src, const uint32_t rgb[16], uint32_t* out) {
  uint32_t colour[kScreenW + 1];
  for (int i = 0; i < kScreenW; ++i) colour[i] = rgb[src[i] & 15];
  colour[kScreenW] = colour[kScreenW - 1];  // never mixed in: its share is 0
  const uint16_t* first = s.xs.first.data();
  const uint16_t* share = s.xs.share.data();
  int x = 0;
#if defined(__SSE2__)
  const uint16_t* lanes = s.xShareLanes.data();
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(kFull);
  for (; x + 4 <= s.view.w; x += 4) {
    const uint16_t* f = first + x;
    const __m128i va = _mm_set_epi32(int(colour[f[3]]), int(colour[f[2]]), int(colour[f[1]]), int(colour[f[0]]));
    const __m128i vb = _mm_set_epi32(int(colour[f[3] + 1]), int(colour[f[2] + 1]), int(colour[f[1] + 1]),
                                     int(colour[f[0] + 1]));
    const __m128i partLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 4 * x));
    const __m128i partHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 4 * x + 8));
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), _mm_sub_epi16(full, partLo)),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), partLo)),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), _mm_sub_epi16(full, partHi)),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), partHi)),
        8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < s.view.w; ++x) out[x] = mixColour(colour[first[x]], colour[first[x] + 1], share[x]);
}

// The cached row across for source row `row`.
const uint32_t* rowAcross(Scaler& s, const uint8_t* page, const uint32_t rgb[16], int row) {
  if (s.rowAIs == row) return s.rowA.data();
  if (s.rowBIs == row) return s.rowB.data();
  // Rows are asked for top to bottom: the older one makes room.
  std::swap(s.rowA, s.rowB);
  std::swap(s.rowAIs, s.rowBIs);
  scaleAcross(s, page + size_t(row) * kScreenW, rgb, s.rowB.data());
  s.rowBIs = row;
  return s.rowB.data();
}

}  // namespace

Viewport fitAspect(int outW, int outH) {
  Viewport v{0, 0, std::max(outW, 1), std::max(outH, 1)};
  if (int64_t(v.w) * 3 > int64_t(v.h) * 4) {  // wider than 4:3: bars left and right
    v.w = std::max(1, int(int64_t(v.h) * 4 / 3));
    v.x = (outW - v.w) / 2;
  } else {
    v.h = std::max(1, int(int64_t(v.w) * 3 / 4));
    v.y = (outH - v.h) / 2;
  }
  return v;
}

ScaleAxis scaleAxis(int sourceSize, int outSize, ScaleMode mode) {
  ScaleAxis a;
  a.first.resize(size_t(outSize));
  a.share.assign(size_t(outSize), 0);
  // Coordinates in units of 1/outSize of a source pixel: window pixel i
  // spans [i * sourceSize, (i + 1) * sourceSize).
  const int64_t src = sourceSize;
  const int64_t out = outSize;
  const bool sharp = mode == ScaleMode::Sharp && outSize >= sourceSize;
  for (int64_t i = 0; i < out; ++i) {
    if (!sharp) {  // the source pixel under the centre
      a.first[size_t(i)] = uint16_t(std::min<int64_t>((2 * i + 1) * src / (2 * out), src - 1));
      continue;
    }
    const int64_t start = i * src;
    const int64_t end = start + src;
    const int64_t cell = start / out;
    const int64_t edge = (cell + 1) * out;
    int64_t share = end > edge ? ((end - edge) * kFull + src / 2) / src : 0;
    int64_t first = cell;
    if (share >= kFull) {  // all but a sliver is the next pixel
      first = cell + 1;
      share = 0;
    }
    a.first[size_t(i)] = uint16_t(first);
    a.share[size_t(i)] = uint16_t(share);
  }
  return a;
}

void scalerSetup(Scaler& s, int outW, int outH, ScaleMode mode) {
  s.outW = std::max(outW, 1);
  s.outH = std::max(outH, 1);
  s.mode = mode;
  s.view = fitAspect(s.outW, s.outH);
  s.xs = scaleAxis(kScreenW, s.view.w, mode);
  s.xShareLanes.resize(s.xs.share.size() * 4);
  for (size_t x = 0; x < s.xs.share.size(); ++x)
    for (size_t c = 0; c < 4; ++c) s.xShareLanes[4 * x + c] = s.xs.share[x];
  s.ys = scaleAxis(kScreenH, s.view.h, mode);
  s.rowA.assign(size_t(s.view.w), 0);
  s.rowB.assign(size_t(s.view.w), 0);
  s.rowAIs = s.rowBIs = -1;
}

bool outputRows(const Scaler& s, int srcFirst, int srcLast, int& first, int& last) {
  first = -1;
  last = -1;
  for (int y = 0; y < s.view.h; ++y) {
    const int top = s.ys.first[size_t(y)];
    const int bottom = s.ys.share[size_t(y)] ? top + 1 : top;
    if (bottom < srcFirst || top > srcLast) continue;
    if (first < 0) first = y;
    last = y;
  }
  return first >= 0;
}

void scaleRows(Scaler& s, const uint8_t* page, const uint32_t rgb[16], uint32_t* out, int pitch,
               int first, int last) {
  // The page may have changed since the rows were cached.
  s.rowAIs = s.rowBIs = -1;
  first = std::max(first, 0);
  last = std::min(last, s.view.h - 1);
  for (int y = first; y <= last; ++y) {
    uint32_t* dst = out + size_t(s.view.y + y) * size_t(pitch) + size_t(s.view.x);
    const int row = s.ys.first[size_t(y)];
    const uint32_t share = s.ys.share[size_t(y)];
    const uint32_t* a = rowAcross(s, page, rgb, row);
    if (share == 0) {
      std::memcpy(dst, a, size_t(s.view.w) * sizeof(uint32_t));
      continue;
    }
    // The row below evicts the older cached row, never `a`.
    const uint32_t* b = rowAcross(s, page, rgb, row + 1);
    mixRows(a, b, share, dst, s.view.w);
  }
}

void clearBars(const Scaler& s, uint32_t* out, int pitch) {
  const uint32_t black = 0xFF000000u;
  for (int y = 0; y < s.outH; ++y) {
    uint32_t* row = out + size_t(y) * size_t(pitch);
    if (y < s.view.y || y >= s.view.y + s.view.h) {
      std::fill(row, row + s.outW, black);
      continue;
    }
    std::fill(row, row + s.view.x, black);
    std::fill(row + s.view.x + s.view.w, row + s.outW, black);
  }
}

}  // namespace kx::rt
