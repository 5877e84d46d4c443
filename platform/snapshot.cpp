// Snapshots: both pages as 8-bit indexed PNGs (pixel = attribute, PLTE = the
// current palette) and the text cells as UTF-8, written into KX_SNAPDIR.
// Each file goes through a temporary name and a rename, the .txt last, so
// whoever watches the folder never reads half a snapshot.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console_runtime.h"
#include "console_state.h"
#include "platform.h"

namespace kx {
namespace rt {
namespace {

// libpng calls this for each piece of output; the pointer that encodePng gave to png_set_write_fn
// comes back as the string to grow.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// A string has nothing to flush, yet the callback must be given: with a null one libpng falls back
// to its own, which takes the pointer for a FILE.
void noFlush(png_structp) {}

// Rows of `bytesPerPixel` bytes each; colourType PNG_COLOR_TYPE_PALETTE
// (with `palette`) or PNG_COLOR_TYPE_RGB.
std::string encodePng(int w, int h, int colourType, const png_color* palette, int paletteSize,
                      const std::vector<png_bytep>& rows) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  // A libpng error in a later call jumps back here with a non-zero value; the half-built bytes are
  // then dropped and the caller gets an empty string, which snapshot() counts as a failure.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette, paletteSize);
  // Filters store differences between neighbouring bytes, which seldom compress well when those
  // are palette indices.
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string snapDir() {
  const char* d = std::getenv("KX_SNAPDIR");
  return (d && *d) ? std::string(d) : std::string(".");
}

}  // namespace

// Each gun adds 170 for its low bit and 85 for its high one. Colour 20 is binary 010100: red has
// bit 2 and green bit 4, so the result is 0xAA5500, brown.
uint32_t egaRgb(int c) {
  auto bit = [c](int b) { return (c >> b) & 1; };
  uint32_t r = uint32_t(85 * (2 * bit(2) + bit(5)));
  uint32_t g = uint32_t(85 * (2 * bit(1) + bit(4)));
  uint32_t b = uint32_t(85 * (2 * bit(0) + bit(3)));
  return (r << 16) | (g << 8) | b;
}

// The 16 colours are worked out once per call, so a pixel costs one lookup. The masks hold each
// index within range, and the top byte makes every pixel opaque.
void pageToArgb(const uint8_t* page, const uint8_t palette[16], uint32_t* out) {
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = 0xFF000000u | egaRgb(palette[i] & 63);
  for (int i = 0; i < kScreenW * kScreenH; ++i) out[i] = colours[page[i] & 15];
}

std::string indexedPng(const uint8_t* page, const uint8_t palette[16]) {
  png_color plte[16];
  for (int i = 0; i < 16; ++i) {
    uint32_t rgb = egaRgb(palette[i] & 63);
    plte[i] = png_color{png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)};
  }
  std::vector<uint8_t> px(page, page + kScreenW * kScreenH);
  for (uint8_t& p : px) p &= 15;  // a stray value must not index past PLTE
  std::vector<png_bytep> rows(kScreenH);
  for (int y = 0; y < kScreenH; ++y) rows[size_t(y)] = px.data() + y * kScreenW;
  return encodePng(kScreenW, kScreenH, PNG_COLOR_TYPE_PALETTE, plte, 16, rows);
}

std::string rgbPng(const uint32_t* argb, int w, int h, int pitchPixels) {
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    uint8_t* row = rgb.data() + size_t(y) * size_t(w) * 3;
    rows[size_t(y)] = row;
    for (int x = 0; x < w; ++x) {
      // The pitch counts pixels, not bytes, and may exceed w: padding in the source is skipped,
      // while the output rows lie packed at 3 * w bytes. The alpha byte is dropped.
      uint32_t p = argb[size_t(y) * size_t(pitchPixels) + size_t(x)];
      row[3 * x] = uint8_t(p >> 16);
      row[3 * x + 1] = uint8_t(p >> 8);
      row[3 * x + 2] = uint8_t(p);
    }
  }
  return encodePng(w, h, PNG_COLOR_TYPE_RGB, nullptr, 0, rows);
}

bool writeFileAtomic(const std::string& path, const std::string& bytes) {
  // The temporary file lies beside the target because rename() works only within one file system;
  // the process id keeps two running programs from sharing a name.
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part: with 4096 of 10000 bytes done, the next starts at 4096. An error
    // other than an interruption leaves `done` short, which fails the test below.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == bytes.size();
  // close() can be the first to report a failed write, so it is checked before the rename.
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
  unlink(tmp.c_str());
  return false;
}

std::string pageRowText(int page, int row) {
  // Built once: the UTF-8 form of each code (code 0 shows as a blank). Plain
  // arrays, so they are still there when the exit handler writes "final".
  static char glyph[256][5];
  static bool ready = false;
  if (!ready) {
    for (int c = 0; c < 256; ++c) {
      std::string u = c == 0 ? std::string(" ") : utf8Of(c);
      // Four bytes is the longest UTF-8 form of a character and leaves room for the final zero.
      std::snprintf(glyph[c], sizeof glyph[c], "%s", u.substr(0, 4).c_str());
    }
    ready = true;
  }
  const uint8_t* cells = con().cells[page][row - 1];
  std::string out;
  out.reserve(kTextCols * 3);
  for (int col = 0; col < kTextCols; ++col) out += glyph[cells[col]];
  return out;
}

std::string snapshotText() {
  ConsoleState& s = con();
  std::string t = "visible " + std::to_string(s.visiblePage) + " active " +
                  std::to_string(s.activePage) + "\npalette";
  for (int i = 0; i < 16; ++i) t.append(" ").append(std::to_string(s.palette[i]));
  t += "\n";
  for (int page = 0; page < kPages; ++page) {
    t += "page " + std::to_string(page) + "\n";
    for (int row = 1; row <= kTextRows; ++row) t += pageRowText(page, row) + "\n";
  }
  return t;
}

}  // namespace rt

void snapshot(const std::string& name) {
  ConsoleState& s = con();
  std::string dir = rt::snapDir();
  mkdir(dir.c_str(), 0755);  // an existing folder is fine
  std::string base = dir + "/" + name;
  bool ok = true;
  for (int page = 0; page < kPages; ++page) {
    std::string png = rt::indexedPng(&s.pixels[page][0][0], s.palette);
    // The running result stands last in the && chain, so one failed page does not keep the next
    // file from being written.
    ok = !png.empty() && rt::writeFileAtomic(base + "." + std::to_string(page) + ".png", png) && ok;
  }
  ok = rt::writeFileAtomic(base + ".txt", rt::snapshotText()) && ok;
  if (!ok) std::fprintf(stderr, "cannot write the snapshot %s\n", base.c_str());
  if (rt::windowOpen()) {
    if (const char* shots = std::getenv("KX_WINDOW_SHOT"); shots && *shots)
      rt::windowShot(std::string(shots) + "/" + name + ".window.png");
  }
}

}  // namespace kx
