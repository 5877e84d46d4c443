// Pictures stored the way the scene bitmaps are: a 1078-byte header, then
// rows of 472 pixel bytes, bottom row first, read as 472-byte records. Each
// byte is an attribute (low four bits), except that 0 draws as 15; the last
// byte of every row is never drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kRecordBytes = 472;
constexpr int kRowBytes = 472;
constexpr int kDrawnRowBytes = 471;
constexpr long kPictureHeaderBytes = 1078;

int pictureAttr(uint8_t byte);

// Walks the records of one picture onto the active page: row 1 of the file
// at y = firstY, the following rows upwards, x from `left`.
struct PictureRows {
  int left = 0;
  int firstY = 0;
  int rows = 0;
  long byteCount = 0;
  int rowsDone = 0;

  bool complete() const { return rowsDone >= rows; }
  void drawRecord(const uint8_t* record);  // kRecordBytes bytes
};

// At most `maxBytes` bytes from the start of a file; empty when unreadable.
std::vector<uint8_t> readFileStart(const std::string& name, size_t maxBytes);
// Record `index` (from 0) of `data`; a short or missing record reads as zeros.
void recordAt(const std::vector<uint8_t>& data, int index, uint8_t* record);
