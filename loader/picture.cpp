/*
 * Turns stored picture bytes into pixels: readFileStart loads the data, recordAt cuts it into
 * records, and PictureRows draws them, carrying its position from call to call, so records must
 * come in order.
 */
#include "loader/picture.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/platform.h"

// Just a whole byte of 0 becomes 15; 16 has zero low bits but draws as 0.
int pictureAttr(uint8_t byte) { return byte == 0 ? 15 : (byte & 15); }

void PictureRows::drawRecord(const uint8_t* record) {
  for (int i = 0; i < kRecordBytes && !complete(); ++i) {
    ++byteCount;
    if (byteCount <= kPictureHeaderBytes) continue;
    // The header fills two records and 134 bytes of the third, so picture rows straddle record
    // borders.
    const long p = byteCount - kPictureHeaderBytes - 1;
    const int col = static_cast<int>(p % kRowBytes);
    if (col < kDrawnRowBytes) kx::pset(left + col, firstY - rowsDone, pictureAttr(record[i]));
    if (col == kRowBytes - 1) ++rowsDone;
  }
}

std::vector<uint8_t> readFileStart(const std::string& name, size_t maxBytes) {
  std::vector<uint8_t> data;
  if (!kx::readBytes(name, data)) data.clear();
  if (data.size() > maxBytes) data.resize(maxBytes);
  return data;
}

void recordAt(const std::vector<uint8_t>& data, int index, uint8_t* record) {
  std::memset(record, 0, kRecordBytes);
  const size_t start = static_cast<size_t>(index) * kRecordBytes;
  if (start >= data.size()) return;
  const size_t n = std::min<size_t>(kRecordBytes, data.size() - start);
  std::memcpy(record, data.data() + start, n);
}
