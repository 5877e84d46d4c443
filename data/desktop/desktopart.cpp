// kxdesktopart SNAPDIR OUTDIR
//
// Turns the snapshots of a headless run of the game into the pictures an
// install ships: the menu icon (at 48, 128 and 256 pixels, and at 192 and
// 512 for the browser edition's web app manifest), and the screenshot of the
// AppStream data from a demo game. The icon at 128 pixels and more is the
// first screen (the club house over the green) with a bowl and the jack in
// front; at 48 a
// club house is only a smudge, so there it is the bowl and the jack alone,
// large on the green. Both are drawn as the game draws them, in the
// colours of its palette: a black bowl with the rings of its face and a
// grey highlight, a white jack, their shadows in the dark green.
//
// A snapshot holds attributes with their palette at 640x350; the pictures
// are plain RGB at the 4:3 a window shows, so every source pixel counts
// 480/350 times as tall as it is wide.
//
// Resampling is by area: each output pixel is the average of the source it
// covers, which shrinks without aliasing and enlarges into solid blocks with
// one blended row or column where a block edge falls inside a pixel.
#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr float kPixelHeight = 480.0f / 350.0f;  // display height of one row

struct Image {
  int w = 0;
  int h = 0;
  std::vector<float> rgb;      // row-major, three channels
  std::vector<float> palette;  // of the snapshot: the 16 attributes' colours
};

// The setjmp stays in here, apart from the caller's fopen and fclose; what
// libpng fills lives in the caller's vectors.
bool decodePng(std::FILE* f, std::vector<unsigned char>& px, std::vector<png_bytep>& rows, int& w,
               int& h, std::vector<float>& palette) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_colorp entries = nullptr;
  int count = 0;
  palette.clear();
  if (png_get_PLTE(png, info, &entries, &count) == PNG_INFO_PLTE)
    for (int i = 0; i < count; ++i)
      palette.insert(palette.end(),
                     {float(entries[i].red), float(entries[i].green), float(entries[i].blue)});
  png_set_palette_to_rgb(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_packing(png);
  png_read_update_info(png, info);
  w = int(png_get_image_width(png, info));
  h = int(png_get_image_height(png, info));
  if (png_get_rowbytes(png, info) != size_t(w) * 3) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  px.assign(size_t(w) * size_t(h) * 3, 0);
  rows.resize(size_t(h));
  for (int y = 0; y < h; ++y) rows[size_t(y)] = px.data() + size_t(y) * size_t(w) * 3;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool readPng(const std::string& path, Image& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "kxdesktopart: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  std::vector<unsigned char> px;
  std::vector<png_bytep> rows;
  int w = 0, h = 0;
  const bool ok = decodePng(f, px, rows, w, h, out.palette);
  std::fclose(f);
  if (!ok) {
    std::fprintf(stderr, "kxdesktopart: %s is no picture it can read\n", path.c_str());
    return false;
  }
  out.w = w;
  out.h = h;
  out.rgb.assign(px.begin(), px.end());
  return true;
}

// The page a snapshot showed, from the first line of its text ("visible V").
bool visiblePage(const std::string& txtPath, int& page) {
  std::ifstream in(txtPath);
  std::string word;
  if (!(in >> word >> page) || word != "visible" || page < 0 || page > 1) {
    std::fprintf(stderr, "kxdesktopart: %s is no snapshot text\n", txtPath.c_str());
    return false;
  }
  return true;
}

bool readSnapshot(const std::string& dir, const std::string& name, Image& out) {
  int page = 0;
  return visiblePage(dir + "/" + name + ".txt", page) &&
         readPng(dir + "/" + name + "." + std::to_string(page) + ".png", out);
}

// The source pixels under each of n output pixels that share the span
// [start, start + length), with the part of each pixel covered.
struct Taps {
  int first = 0;
  std::vector<float> weight;
};

std::vector<Taps> tapsFor(float start, float length, int n) {
  std::vector<Taps> out(static_cast<size_t>(n));
  const float step = length / float(n);
  for (int i = 0; i < n; ++i) {
    const float a = start + step * float(i);
    const float b = a + step;
    Taps& t = out[size_t(i)];
    t.first = int(std::floor(a));
    for (int k = t.first; float(k) < b; ++k) {
      t.weight.push_back(std::fmin(b, float(k + 1)) - std::fmax(a, float(k)));
    }
  }
  return out;
}

// The source rectangle (x, y, w, h) averaged into dw x dh pixels.
Image resample(const Image& src, float x, float y, float w, float h, int dw, int dh) {
  const std::vector<Taps> across = tapsFor(x, w, dw);
  const std::vector<Taps> down = tapsFor(y, h, dh);
  Image out;
  out.w = dw;
  out.h = dh;
  out.rgb.assign(size_t(dw) * size_t(dh) * 3, 0.0f);
  for (int oy = 0; oy < dh; ++oy) {
    for (int ox = 0; ox < dw; ++ox) {
      float sum[3] = {0, 0, 0};
      float total = 0;
      const Taps& ty = down[size_t(oy)];
      const Taps& tx = across[size_t(ox)];
      for (size_t j = 0; j < ty.weight.size(); ++j) {
        const int sy = ty.first + int(j);
        if (sy < 0 || sy >= src.h) continue;
        for (size_t i = 0; i < tx.weight.size(); ++i) {
          const int sx = tx.first + int(i);
          if (sx < 0 || sx >= src.w) continue;
          const float wgt = ty.weight[j] * tx.weight[i];
          const float* p = &src.rgb[(size_t(sy) * size_t(src.w) + size_t(sx)) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += wgt * p[c];
          total += wgt;
        }
      }
      float* o = &out.rgb[(size_t(oy) * size_t(dw) + size_t(ox)) * 3];
      for (int c = 0; c < 3; ++c) o[c] = total > 0 ? sum[c] / total : 0.0f;
    }
  }
  return out;
}

// The setjmp stays in here, apart from the caller's fopen and fclose.
bool encodePng(std::FILE* f, const Image& img, std::vector<unsigned char>& px, std::vector<png_bytep>& rows) {
  px.resize(img.rgb.size());
  for (size_t i = 0; i < px.size(); ++i) {
    px[i] = static_cast<unsigned char>(std::lround(std::fmin(255.0f, std::fmax(0.0f, img.rgb[i]))));
  }
  rows.resize(size_t(img.h));
  for (int y = 0; y < img.h; ++y) rows[size_t(y)] = px.data() + size_t(y) * size_t(img.w) * 3;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(img.w), png_uint_32(img.h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool writePng(const std::string& path, const Image& img) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "kxdesktopart: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  std::vector<unsigned char> px;
  std::vector<png_bytep> rows;
  const bool ok = encodePng(f, img, px, rows);
  const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
  const bool closed = std::fclose(f) == 0;
  if (!ok || !flushed || !closed) {
    std::fprintf(stderr, "kxdesktopart: cannot write %s\n", path.c_str());
    std::remove(path.c_str());
    return false;
  }
  return true;
}

// The icon's square: the club house, its hedge and the head of the green,
// 240 pixels wide and as many display pixels tall.
constexpr float kIconX = 160;
constexpr float kIconY = 12;
constexpr float kIconSide = 240;

// The largest icon drawn as the bowl and jack alone.
constexpr int kSmallIcon = 64;

// The game's attributes the icon is drawn in.
enum Attr {
  kGreen = 2,
  kBlack = 3,
  kRing = 4,
  kGrey = 7,
  kDarkGrey = 8,
  kRed = 12,
  kDarkGreen = 13,
  kYellow = 14,
  kWhite = 15
};

// An ellipse in the icon's square (0..1 both ways), filled with an attribute.
struct Disc {
  float x, y, rx, ry;
  int attr;
};

// A bowl seen face on at (x, y) of radius r, as the game draws one of the
// second side: its body, the rings of its face, the highlight towards the
// light; and the jack of radius j at (jx, jy). Shadows first, on the far
// side from the light.
std::vector<Disc> bowlAndJack(float x, float y, float r, float jx, float jy, float j) {
  return {
      {x + 0.16f * r, y + 0.2f * r, 1.02f * r, 0.94f * r, kDarkGreen},
      {jx + 0.35f * j, jy + 0.45f * j, 1.15f * j, 0.8f * j, kDarkGreen},
      {x, y, r, 0.92f * r, kBlack},
      {x + 0.04f * r, y, 0.5f * r, 0.48f * r, kRing},
      {x + 0.04f * r, y, 0.38f * r, 0.36f * r, kRed},
      {x + 0.04f * r, y, 0.24f * r, 0.23f * r, kYellow},
      {x - 0.5f * r, y - 0.55f * r, 0.2f * r, 0.13f * r, kDarkGrey},
      {x - 0.5f * r, y - 0.56f * r, 0.12f * r, 0.07f * r, kGrey},
      {jx, jy, j, j, kWhite},
  };
}

// Paints the discs over the picture, each pixel the average of 8 x 8
// samples: the last disc holding a sample gives its colour, the picture
// where none does.
void paint(Image& img, const std::vector<Disc>& discs, const std::vector<float>& palette) {
  constexpr int kSamples = 8;
  for (int py = 0; py < img.h; ++py)
    for (int px = 0; px < img.w; ++px) {
      float* o = &img.rgb[(size_t(py) * size_t(img.w) + size_t(px)) * 3];
      float sum[3] = {0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const float u = (float(px) + (float(sx) + 0.5f) / kSamples) / float(img.w);
          const float v = (float(py) + (float(sy) + 0.5f) / kSamples) / float(img.h);
          const float* c = o;
          for (const Disc& d : discs) {
            const float dx = (u - d.x) / d.rx, dy = (v - d.y) / d.ry;
            if (dx * dx + dy * dy <= 1) c = &palette[size_t(d.attr) * 3];
          }
          for (int k = 0; k < 3; ++k) sum[k] += c[k];
        }
      for (int k = 0; k < 3; ++k) o[k] = sum[k] / (kSamples * kSamples);
    }
}

// The icon at `size` pixels: the bowl and jack alone on the green when
// small, the first screen with them in front when large.
Image icon(const Image& first, int size) {
  if (size <= kSmallIcon) {
    Image img;
    img.w = img.h = size;
    img.rgb.assign(size_t(size) * size_t(size) * 3, 0.0f);
    std::vector<Disc> discs = {{0.5f, 0.5f, 2, 2, kGreen}};
    for (const Disc& d : bowlAndJack(0.4f, 0.47f, 0.34f, 0.8f, 0.78f, 0.115f)) discs.push_back(d);
    paint(img, discs, first.palette);
    return img;
  }
  Image img = resample(first, kIconX, kIconY, kIconSide, kIconSide / kPixelHeight, size, size);
  paint(img, bowlAndJack(0.3f, 0.8f, 0.16f, 0.6f, 0.9f, 0.05f), first.palette);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kxdesktopart SNAPDIR OUTDIR\n");
    return 2;
  }
  const std::string snaps = argv[1];
  const std::string out = argv[2];
  Image first, demo;
  if (!readSnapshot(snaps, "first", first) || !readSnapshot(snaps, "demo", demo)) return 1;
  if (first.palette.size() != 16 * 3) {
    std::fprintf(stderr, "kxdesktopart: %s/first holds no palette of 16 colours\n", snaps.c_str());
    return 1;
  }
  for (int size : {48, 128, 192, 256, 512})
    if (!writePng(out + "/kx-bowls-" + std::to_string(size) + ".png", icon(first, size))) return 1;
  const Image shot = resample(demo, 0, 0, float(demo.w), float(demo.h), demo.w, int(std::lround(float(demo.h) * kPixelHeight)));
  return writePng(out + "/screenshot.png", shot) ? 0 : 1;
}
