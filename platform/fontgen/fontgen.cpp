// kxfontgen FONTDIR OUT.inc [PREVIEW.png]
//
// Builds the 8x14 screen font of code page 437 from the PSF console fonts
// (psf1 or psf2, gzip-compressed) through their Unicode tables. Every glyph
// comes from Uni2-VGA14; the few it lacks come from other 14-pixel fonts,
// each chosen by eye. Writes a C++ include `kFont8x14[256][14]`, one byte per
// row with the leftmost pixel in bit 7, and optionally a PNG of all 256
// glyphs to look at.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../console/cp437_table.h"

namespace {

constexpr int kRows = 14;

struct Font {
  std::string name;
  int width = 0;
  int height = 0;
  int count = 0;
  int bytesPerRow = 0;
  int bytesPerGlyph = 0;
  std::vector<uint8_t> glyphs;
  std::map<char32_t, int> glyphOf;  // Unicode -> glyph index
};

bool readGz(const std::string& path, std::vector<uint8_t>& out) {
  gzFile g = gzopen(path.c_str(), "rb");
  if (!g) return false;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(g, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = n == 0;
  gzclose(g);
  return ok;
}

// Glyph data of psf1: 8 pixels wide, 256 or 512 glyphs; Unicode table of
// 16-bit values, 0xFFFE starting combining sequences, 0xFFFF ending a glyph.
bool parsePsf1(const std::vector<uint8_t>& d, Font& f) {
  if (d.size() < 4) return false;
  int mode = d[2];
  f.width = 8;
  f.height = d[3];
  f.count = (mode & 1) ? 512 : 256;
  f.bytesPerRow = 1;
  f.bytesPerGlyph = f.height;
  size_t start = 4, end = start + size_t(f.count) * f.bytesPerGlyph;
  if (d.size() < end) return false;
  f.glyphs.assign(d.begin() + start, d.begin() + end);
  if (!(mode & 6)) return true;
  size_t p = end;
  for (int g = 0; g < f.count && p + 1 < d.size(); ++g) {
    bool seq = false;
    while (p + 1 < d.size()) {
      unsigned v = d[p] | (d[p + 1] << 8);
      p += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) seq = true;
      else if (!seq) f.glyphOf.emplace(char32_t(v), g);
    }
  }
  return true;
}

uint32_t le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// psf2: header of eight 32-bit words; Unicode table in UTF-8, 0xFE starting
// sequences, 0xFF ending a glyph.
bool parsePsf2(const std::vector<uint8_t>& d, Font& f) {
  if (d.size() < 32) return false;
  uint32_t headerSize = le32(&d[8]), flags = le32(&d[12]);
  f.count = int(le32(&d[16]));
  f.bytesPerGlyph = int(le32(&d[20]));
  f.height = int(le32(&d[24]));
  f.width = int(le32(&d[28]));
  f.bytesPerRow = (f.width + 7) / 8;
  size_t end = headerSize + size_t(f.count) * f.bytesPerGlyph;
  if (d.size() < end || f.bytesPerGlyph < f.bytesPerRow * f.height) return false;
  f.glyphs.assign(d.begin() + headerSize, d.begin() + end);
  if (!(flags & 1)) return true;
  size_t p = end;
  for (int g = 0; g < f.count && p < d.size(); ++g) {
    bool seq = false;
    while (p < d.size()) {
      uint8_t b = d[p];
      if (b == 0xFF) { ++p; break; }
      if (b == 0xFE) { seq = true; ++p; continue; }
      int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t u = len == 1 ? b : b & (0x7F >> len);
      for (int i = 1; i < len && p + i < d.size(); ++i) u = (u << 6) | (d[p + i] & 0x3F);
      p += len;
      if (!seq) f.glyphOf.emplace(u, g);
    }
  }
  return true;
}

bool loadFont(const std::string& dir, const std::string& name, Font& f) {
  std::vector<uint8_t> d;
  f.name = name;
  if (!readGz(dir + "/" + name + ".psf.gz", d)) return false;
  if (d.size() >= 2 && d[0] == 0x36 && d[1] == 0x04) return parsePsf1(d, f);
  if (d.size() >= 4 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86)
    return parsePsf2(d, f);
  return false;
}

// The 8 leftmost pixels of each of the 14 rows; false when the font lacks u.
bool glyphRows(const Font& f, char32_t u, uint8_t rows[kRows]) {
  auto it = f.glyphOf.find(u);
  if (it == f.glyphOf.end() || f.height != kRows || f.width < 8) return false;
  const uint8_t* g = &f.glyphs[size_t(it->second) * f.bytesPerGlyph];
  for (int r = 0; r < kRows; ++r) rows[r] = g[r * f.bytesPerRow];
  return true;
}

void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

void pngChunk(std::FILE* out, const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> c;
  put32(c, uint32_t(data.size()));
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), data.begin(), data.end());
  uLong crc = crc32(0, c.data() + 4, uInt(c.size() - 4));
  put32(c, uint32_t(crc));
  std::fwrite(c.data(), 1, c.size(), out);
}

// 16x16 glyph sheet, each glyph scaled 3x on a grey grid, for checking by eye.
bool writePreview(const std::string& path, const uint8_t font[256][kRows]) {
  constexpr int kScale = 3, cw = 8 * kScale + 2, ch = kRows * kScale + 2;
  constexpr int w = 16 * cw, h = 16 * ch;
  std::vector<uint8_t> raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < w; ++x) {
      int code = (y / ch) * 16 + x / cw, gx = x % cw - 1, gy = y % ch - 1;
      uint8_t v = 96;
      if (gx >= 0 && gy >= 0 && gx < 8 * kScale && gy < kRows * kScale)
        v = (font[code][gy / kScale] & (0x80 >> (gx / kScale))) ? 255 : 0;
      raw.push_back(v);
    }
  }
  uLongf zlen = compressBound(uLong(raw.size()));
  std::vector<uint8_t> z(zlen);
  if (compress(z.data(), &zlen, raw.data(), uLong(raw.size())) != Z_OK) return false;
  z.resize(zlen);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::fwrite(sig, 1, 8, out);
  std::vector<uint8_t> ihdr;
  put32(ihdr, w);
  put32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit greyscale
  pngChunk(out, "IHDR", ihdr);
  pngChunk(out, "IDAT", z);
  pngChunk(out, "IEND", {});
  return std::fclose(out) == 0;
}

struct Fallback {
  char32_t u;
  const char* font;
};

// Uni2-VGA14 lacks these; each was checked by eye in the preview.
constexpr Fallback kFallbacks[] = {
    {0x20A7, "Uni2-TerminusBoldVGA14"}, {0x2310, "Uni2-TerminusBoldVGA14"},
    {0x221E, "Uni2-TerminusBoldVGA14"}, {0x2229, "Uni2-TerminusBoldVGA14"},
    {0x2261, "Uni2-TerminusBoldVGA14"}, {0x207F, "Uni2-TerminusBoldVGA14"},
    {0x25BA, "Ethiopian-Goha14"},       {0x25C4, "Ethiopian-Goha14"},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kxfontgen FONTDIR OUT.inc [PREVIEW.png]\n");
    return 2;
  }
  std::string dir = argv[1];
  std::map<std::string, Font> fonts;
  auto font = [&](const std::string& name) -> const Font* {
    auto it = fonts.find(name);
    if (it == fonts.end()) {
      Font f;
      if (!loadFont(dir, name, f)) {
        std::fprintf(stderr, "kxfontgen: cannot read %s/%s.psf.gz\n", dir.c_str(), name.c_str());
        return nullptr;
      }
      it = fonts.emplace(name, std::move(f)).first;
    }
    return &it->second;
  };
  const Font* primary = font("Uni2-VGA14");
  if (!primary) return 1;

  uint8_t glyphs[256][kRows] = {};
  std::string sources[256];
  for (int code = 1; code < 256; ++code) {
    if (code == 32) continue;
    char32_t u = kx::kCp437Unicode[code];
    if (glyphRows(*primary, u, glyphs[code])) {
      sources[code] = primary->name;
      continue;
    }
    for (const Fallback& fb : kFallbacks) {
      if (fb.u != u) continue;
      const Font* f = font(fb.font);
      if (f && glyphRows(*f, u, glyphs[code])) sources[code] = f->name;
    }
    if (sources[code].empty()) {
      std::fprintf(stderr, "kxfontgen: no 8x14 glyph for code %d (U+%04X)\n", code, unsigned(u));
      return 1;
    }
  }

  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::fprintf(stderr, "kxfontgen: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out, "// Made by kxfontgen from the console fonts in %s; do not edit.\n", dir.c_str());
  std::fprintf(out, "// Row bytes, leftmost pixel in bit 7. Glyphs not from Uni2-VGA14:");
  for (int code = 0; code < 256; ++code)
    if (!sources[code].empty() && sources[code] != primary->name)
      std::fprintf(out, " %d (%s)", code, sources[code].c_str());
  std::fprintf(out, "\nalignas(16) static const unsigned char kFont8x14[256][%d] = {\n", kRows);
  for (int code = 0; code < 256; ++code) {
    std::fprintf(out, "  {");
    for (int r = 0; r < kRows; ++r) std::fprintf(out, "0x%02X%s", glyphs[code][r], r + 1 < kRows ? "," : "");
    std::fprintf(out, "},  // %d\n", code);
  }
  std::fprintf(out, "};\n");
  if (std::fclose(out) != 0) return 1;
  if (argc > 3 && !writePreview(argv[3], glyphs)) {
    std::fprintf(stderr, "kxfontgen: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
