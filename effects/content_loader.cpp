// The content loader and its cache.
#include "effects/content_loader.h"

#include <algorithm>
#include <string>
#include <utility>

#include "algorithms/colour_effects.h"
#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"

namespace virmeya {

namespace {

// Every ImagingError this loader throws carries this message, so the caller sees the path and the
// reason from the filesystem or the decoder.
std::string readFailure(const std::filesystem::path& file, const std::string& reason) {
  return "Не удалось загрузить файл содержимого «" + file.string() + "»: " + reason;
}

// Budget size of a picture: byteCount, plus width × height bytes when it has alpha. For example,
// 100 × 50 with alpha adds 5000.
std::size_t bytesOf(const Bitmap& b) noexcept {
  return b.byteCount() + (b.hasAlpha() ? static_cast<std::size_t>(b.width()) * static_cast<std::size_t>(b.height()) : 0);
}

}  // namespace

ContentLoader::ContentLoader(std::size_t byteBudget) : budget_(byteBudget) {}

// The function-local static is built on first use with kDefaultByteBudget, and its initialisation
// is thread-safe in C++11 and later.
ContentLoader& ContentLoader::shared() {
  static ContentLoader loader;
  return loader;
}

ContentPicture ContentLoader::picture(const std::filesystem::path& file, int width, int height) {
  std::error_code ec;
  // With an error_code, is_regular_file does not throw. A directory, a missing path and a failed
  // query all report "файл не найден".
  if (!std::filesystem::is_regular_file(file, ec)) {
    throw ImagingError(ImagingErrorKind::ReadFailed, readFailure(file, "файл не найден"));
  }
  const std::filesystem::file_time_type written = std::filesystem::last_write_time(file, ec);
  // The size is read only if the write time was read. Together they are the staleness test at the
  // cache hit.
  const std::uintmax_t fileSize = ec ? 0 : std::filesystem::file_size(file, ec);
  if (ec) throw ImagingError(ImagingErrorKind::ReadFailed, readFailure(file, ec.message()));
  const bool ownSize = width == 0 && height == 0;
  int expectedWidth = 0, expectedHeight = 0;
  try {
    // The header is probed before locking, and only to learn which spare storage would fit. For
    // example, 3000 × 2000 with orientation 6 expects 2000 × 3000.
    const PictureInfo info = probePicture(file);
    const bool turned = info.orientation >= 5;  // EXIF orientations 5–8 swap the sides
    expectedWidth = turned ? info.height : info.width;
    expectedHeight = turned ? info.width : info.height;
  } catch (const ImagingError& e) {
    throw ImagingError(e.kind(), readFailure(file, e.what()));
  }

  DecodedPicture decoded;
  {
    const std::lock_guard lock(mutex_);
    // The key is the file plus the asked size, so one file at its own size and stretched are
    // separate entries.
    const auto same = [&](const Entry& e) { return e.file == file && e.width == width && e.height == height; };
    const auto found = std::find_if(entries_.begin(), entries_.end(), same);
    if (found != entries_.end()) {
      // A hit stamps lastUse with the next clock tick and hands out the shared picture without
      // decoding.
      if (found->written == written && found->fileSize == fileSize) {
        found->lastUse = ++clock_;
        return found->picture;
      }
      entries_.erase(found);  // rewritten since: read it again
    }
    // The spare storage serves only a picture of its own size; any other would allocate anyway.
    if (spare_.width() == expectedWidth && spare_.height() == expectedHeight) decoded.bitmap = std::exchange(spare_, Bitmap());  // a moved-from Bitmap keeps its sides
  }

  // Decoding runs outside the lock: the strips' threads read their small overlays side by side.
  try {
    readPicture(file, decoded);
    if (decoded.bitmap.empty()) throw ImagingError(ImagingErrorKind::CorruptData, "пустое изображение");
  } catch (const ImagingError& e) {
    throw ImagingError(e.kind(), readFailure(file, e.what()));
  }
  std::shared_ptr<Bitmap> picture;
  Bitmap unused;  // storage nobody shows, kept for the next decode
  // When no size was asked or the decode already matches, the decoded bitmap is kept. Otherwise a
  // stretched copy is cached and the decoded storage becomes a candidate spare.
  if (ownSize || (decoded.bitmap.width() == width && decoded.bitmap.height() == height)) {
    picture = std::make_shared<Bitmap>(std::move(decoded.bitmap));
  } else {
    picture = std::make_shared<Bitmap>(stretchBilinear(decoded.bitmap, width, height));
    unused = std::move(decoded.bitmap);
  }

  const std::lock_guard lock(mutex_);
  keepSpareLocked(std::move(unused));
  // A picture larger than the whole budget is returned uncached. The lock was released during
  // decoding, so the key is searched again.
  if (bytesOf(*picture) > budget_) return picture;
  const auto same = [&](const Entry& e) { return e.file == file && e.width == width && e.height == height; };
  const auto raced = std::find_if(entries_.begin(), entries_.end(), same);
  if (raced != entries_.end()) entries_.erase(raced);  // another thread read it meanwhile; keep the newer
  entries_.push_back(Entry{file, width, height, written, fileSize, picture, ++clock_});
  evictLocked();
  return picture;
}

void ContentLoader::evictLocked() {
  std::size_t held = 0;
  for (const Entry& e : entries_) held += bytesOf(*e.picture);
  // The least recently used entries are dropped until the bytes fit the budget and at most
  // kMaxEntries remain. For example, four 7 MiB entries against 24 MiB drop the oldest, leaving 21
  // MiB.
  while (!entries_.empty() && (held > budget_ || entries_.size() > kMaxEntries)) {
    const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                         [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    std::shared_ptr<Bitmap> victim = std::move(oldest->picture);
    entries_.erase(oldest);
    held -= bytesOf(*victim);
    // Only a picture no caller still holds may be decoded over.
    if (victim.use_count() == 1) keepSpareLocked(std::move(*victim));
  }
}

// Of the two blocks, only the larger is kept.
void ContentLoader::keepSpareLocked(Bitmap storage) {
  // The larger block is the one whose fresh allocation would cost: a full-size overlay's.
  if (bytesOf(storage) > bytesOf(spare_)) spare_ = std::move(storage);
}

// Lowering the budget evicts at once; raising it evicts nothing.
void ContentLoader::setByteBudget(std::size_t bytes) {
  const std::lock_guard lock(mutex_);
  budget_ = bytes;
  evictLocked();
}

// Callers still holding pictures keep them through their shared pointers.
void ContentLoader::clear() {
  const std::lock_guard lock(mutex_);
  entries_.clear();
  spare_ = Bitmap();
}

std::size_t ContentLoader::entryCount() const {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

// The spare is counted too, so this can exceed the budget.
std::size_t ContentLoader::bytesHeld() const {
  const std::lock_guard lock(mutex_);
  std::size_t held = bytesOf(spare_);
  for (const Entry& e : entries_) held += bytesOf(*e.picture);
  return held;
}

// Overlays and area masks are always read at their own size (0 × 0).
ContentPicture loadOverlay(const ContentRoot& root, std::string_view kind, bool thumbnail, int index) {
  return ContentLoader::shared().picture(root.overlay(kind, thumbnail, index));
}

ContentPicture loadAreaMask(const ContentRoot& root, std::string_view file) {
  return ContentLoader::shared().picture(root.area(file));
}

}  // namespace virmeya
