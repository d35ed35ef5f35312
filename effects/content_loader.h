// The one reader of content pictures (overlays, area masks, textures): a small cache keyed by file
// and target size that lives as long as the program, so an Apply or a strip that reads the picture
// the last one read decodes nothing, and one that reads another reuses the storage of a picture it
// pushed out instead of paging in several fresh megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "effects/content_root.h"
#include "imaging/bitmap.h"

namespace virmeya {

// A content picture shared with the cache; nobody writes to it.
using ContentPicture = std::shared_ptr<const Bitmap>;

class ContentLoader {
 public:
  // Four full-size overlays, or a full strip of small ones beside two of them.
  static constexpr std::size_t kDefaultByteBudget = std::size_t{24} << 20;
  static constexpr std::size_t kMaxEntries = 32;

  explicit ContentLoader(std::size_t byteBudget = kDefaultByteBudget);
  ContentLoader(const ContentLoader&) = delete;
  ContentLoader& operator=(const ContentLoader&) = delete;

  // The program's loader: Apply, the strips (from several threads at once) and the command line.
  static ContentLoader& shared();

  // The picture in `file` at its own size (width and height 0), or stretched bilinearly to exactly
  // width × height. A file rewritten since it was cached is read again. Throws ImagingError
  // "Не удалось загрузить файл содержимого «file»: reason" when the file is missing, unreadable or
  // empty; nothing is cached then.
  ContentPicture picture(const std::filesystem::path& file, int width = 0, int height = 0);

  // Pictures larger than the budget are handed out without being kept.
  void setByteBudget(std::size_t bytes);
  void clear();
  std::size_t entryCount() const;
  std::size_t bytesHeld() const;  // the cached pictures and the spare storage

 private:
  struct Entry {
    std::filesystem::path file;
    int width = 0, height = 0;  // as asked (0 × 0: the file's own size)
    std::filesystem::file_time_type written;
    std::uintmax_t fileSize = 0;
    std::shared_ptr<Bitmap> picture;
    std::uint64_t lastUse = 0;
  };

  void evictLocked();
  void keepSpareLocked(Bitmap storage);

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;  // a few: a linear search costs less than hashing the path
  Bitmap spare_;                // storage of a pushed-out picture nobody held, for the next decode
  std::size_t budget_;
  std::uint64_t clock_ = 0;
};

// Overlay `index` of `kind` ("Data/Small/…" for a thumbnail, "Data/Full/…" on the photo) at its own
// size, through the shared loader; the tints stretch it to the target row by row.
ContentPicture loadOverlay(const ContentRoot& root, std::string_view kind, bool thumbnail, int index);
// The processing-area mask "Area/<file>" at its own size, through the shared loader.
ContentPicture loadAreaMask(const ContentRoot& root, std::string_view file);

}  // namespace virmeya
