// Bitmap storage: aligned blocks, huge pages where the kernel offers them, explicit copies.
#include "imaging/bitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "imaging/parallel.h"

namespace virmeya {

namespace {

std::int64_t envLimit(const char* name, std::int64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  return (end != text && v > 0) ? v : fallback;
}

constexpr std::size_t kAlignment = 64;
constexpr std::size_t kHugePageThreshold = 4u << 20;
constexpr std::size_t kHugePageSize = 2u << 20;
constexpr std::size_t kSmallPageSize = 4096;

std::size_t roundedBlockSize(std::size_t bytes) {
  const std::size_t alignment = bytes >= kHugePageThreshold ? kHugePageSize : kAlignment;
  const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
  return rounded == 0 ? alignment : rounded;
}


// A range of `bytes` (a multiple of 2 MiB) of address space starting on a 2 MiB boundary, so that
// the kernel can back it with huge pages; readable and writable, or a reservation to fill.
std::uint8_t* mapAligned(std::size_t bytes, int protection) {
  const int reservation = protection == PROT_NONE ? MAP_NORESERVE : 0;
  void* p = mmap(nullptr, bytes + kHugePageSize, protection, MAP_PRIVATE | MAP_ANONYMOUS | reservation, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + kHugePageSize - 1) & ~(std::uintptr_t{kHugePageSize} - 1);
  if (aligned > start) munmap(p, aligned - start);
  const std::uintptr_t tail = start + bytes + kHugePageSize - (aligned + bytes);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  return reinterpret_cast<std::uint8_t*>(aligned);
}

std::uint8_t* mapFresh(std::uint8_t* at, std::size_t bytes) {
  void* p = mmap(at, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  madvise(p, bytes, MADV_HUGEPAGE);
  return static_cast<std::uint8_t*>(p);
}

// Memory for big pixel blocks that the program keeps once it has mapped it. Mapping fresh memory
// costs far more than the work done in it (page faults and zeroing; on a virtual machine that hands
// freed memory back to its host, about 120 ms per 72 MB, ten times a copy), so freed blocks are kept,
// whatever their size, and a new block is put together from kept pieces by moving their pages to
// one range (a page-table move, no copy). The store is filled on the executor while the window
// starts, and holds at most kMaxBytes.
class PagePool {
 public:
  // Never destroyed: bitmaps held by other static objects are freed after every destructor of
  // this file has run, and still hand their blocks in.
  static PagePool& instance() {
    static PagePool* const pool = new PagePool;
    return *pool;
  }

  // A block of `bytes` (a multiple of 2 MiB), from kept memory as far as it goes.
  std::uint8_t* take(std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      // A kept block of exactly this size is the common case (a photo's pictures are one size).
      const auto same =
          std::find_if(pieces_.begin(), pieces_.end(), [bytes](const Piece& p) { return p.bytes == bytes; });
      if (same != pieces_.end()) {
        std::uint8_t* p = same->data;
        kept_ -= bytes;
        pieces_.erase(same);
        return p;
      }
    }
    std::uint8_t* block = mapAligned(bytes, PROT_NONE);
    if (block == nullptr) return nullptr;
    std::size_t filled = 0;
    {
      std::lock_guard lock(mutex_);
      while (filled < bytes && !pieces_.empty()) {
        Piece& piece = pieces_.back();
        const std::size_t n = std::min(piece.bytes, bytes - filled);
        if (mremap(piece.data, n, n, MREMAP_MAYMOVE | MREMAP_FIXED, block + filled) == MAP_FAILED) break;
        filled += n;
        kept_ -= n;
        piece.data += n;
        piece.bytes -= n;
        if (piece.bytes == 0) pieces_.pop_back();
      }
    }
    if (filled < bytes && mapFresh(block + filled, bytes - filled) == nullptr) {
      munmap(block, bytes);
      return nullptr;
    }
    return block;
  }

  // Keeps a freed block, or as much of it as the store has room for.
  void give(std::uint8_t* p, std::size_t bytes) noexcept {
    std::size_t keep = 0;
    {
      std::lock_guard lock(mutex_);
      keep = std::min(bytes, (kMaxBytes - std::min(kMaxBytes, kept_)) / kHugePageSize * kHugePageSize);
      if (keep > 0) {
        pieces_.push_back({p, keep});
        kept_ += keep;
      }
    }
    if (keep < bytes) munmap(p + keep, bytes - keep);
  }

  // How much fresh memory the store must map to hold `bytes` (at most kMaxBytes), in whole pieces
  // of 2 MiB.
  std::size_t missing(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    const std::size_t n = std::min(bytes, kMaxBytes) - std::min(bytes, kept_);
    return (n + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  }

  // Maps `bytes` (a multiple of 2 MiB) of fresh memory into the store; false if the system has none.
  bool addFresh(std::size_t bytes) noexcept {
    std::uint8_t* p = mapAligned(bytes, PROT_READ | PROT_WRITE);
    if (p == nullptr) return false;
    madvise(p, bytes, MADV_HUGEPAGE);
    // Touched page by page rather than mapped through madvise: a fault locks only its own
    // mapping, madvise the whole address space, and the window's start (loading libraries and
    // fonts) would wait on it. Nothing else sees this memory yet, so the writes are harmless.
    for (std::size_t i = 0; i < bytes; i += kSmallPageSize) p[i] = 0;
    give(p, bytes);
    return true;
  }

  // Maps fresh memory into the store until it holds `bytes`, a piece at a time, so that a block
  // taken meanwhile gets what is ready.
  void fill(std::size_t bytes) noexcept {
    for (std::size_t left = missing(bytes); left > 0;) {
      const std::size_t n = std::min(kFillPiece, left);
      if (!addFresh(n)) return;
      left -= n;
    }
  }

  std::size_t kept() {
    std::lock_guard lock(mutex_);
    return kept_;
  }

  // Four pictures of a 24-megapixel photo: the photo, the history's copy, a command's result and
  // a pending layer. Beyond that, freed memory goes back to the system.
  static constexpr std::size_t kMaxBytes = std::size_t{4} * 35 * kHugePageSize;
  static constexpr std::size_t kFillPiece = std::size_t{16} << 20;

 private:
  struct Piece {
    std::uint8_t* data;
    std::size_t bytes;
  };
  std::mutex mutex_;
  std::vector<Piece> pieces_;
  std::size_t kept_ = 0;
};

void mapBlock(void* p, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  // Faults the pages in as a write would, without writing: safe while another thread fills them.
  if (madvise(p, bytes, MADV_POPULATE_WRITE) == 0) return;
#endif
  (void)p;
  (void)bytes;  // older kernels: the pages are mapped on first touch instead
}

}  // namespace

SizeLimits sizeLimits() {
  return SizeLimits{envLimit("VIRMEYA_MAX_SIDE", 30000),
                    envLimit("VIRMEYA_MAX_MEGAPIXELS", 300) * 1000000};
}

void checkPictureSize(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) {
    throw ImagingError(ImagingErrorKind::InvalidArgument,
                       "размер изображения " + std::to_string(width) + " × " +
                           std::to_string(height) + " недопустим");
  }
  const SizeLimits limits = sizeLimits();
  if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels) {
    throw ImagingError(ImagingErrorKind::TooLarge,
                       "изображение " + std::to_string(width) + " × " + std::to_string(height) +
                           " слишком велико (наибольшая сторона " + std::to_string(limits.maxSide) +
                           " точек, наибольшая площадь " +
                           std::to_string(limits.maxPixels / 1000000) + " мегапикселей)");
  }
}

void Bitmap::FreeDeleter::operator()(std::uint8_t* p) const noexcept {
  if (p == nullptr) return;
  if (bytes >= kHugePageThreshold) {
    PagePool::instance().give(p, bytes);
    return;
  }
  std::free(p);
}

Bitmap::Storage Bitmap::allocate(std::size_t bytes) {
  const std::size_t rounded = roundedBlockSize(bytes);
  void* p = rounded >= kHugePageThreshold ? PagePool::instance().take(rounded)
                                           : std::aligned_alloc(kAlignment, rounded);
  if (p == nullptr) throw std::bad_alloc();
  return Storage(static_cast<std::uint8_t*>(p), FreeDeleter{rounded});
}

void Bitmap::mapPages() const noexcept {
  if (pixels_ && pixels_.get_deleter().bytes >= kHugePageThreshold) mapBlock(pixels_.get(), pixels_.get_deleter().bytes);
}

Bitmap::PageSpan Bitmap::pageSpan() const noexcept {
  if (!pixels_ || pixels_.get_deleter().bytes < kHugePageThreshold) return {};
  return PageSpan{pixels_.get(), pixels_.get_deleter().bytes};
}

void Bitmap::mapPages(PageSpan span) noexcept {
  if (span.data != nullptr) mapBlock(span.data, span.bytes);
}

void Bitmap::prepareBlocks(int width, int height, int count) {
  if (width <= 0 || height <= 0 || count <= 0) return;
  const std::size_t bytes = static_cast<std::size_t>((static_cast<std::ptrdiff_t>(width) * 3 + 3) & ~std::ptrdiff_t{3}) *
                            static_cast<std::size_t>(height);
  const std::size_t rounded = roundedBlockSize(bytes);
  if (rounded >= kHugePageThreshold) PagePool::instance().fill(rounded * static_cast<std::size_t>(count));
}

namespace {

// One piece of the store's filling per executor task, the next one queued behind whatever work
// came meanwhile, so that the filling never holds a worker for long.
void fillInPieces(std::size_t left) {
  const std::size_t n = std::min(PagePool::kFillPiece, left);
  if (n == 0 || !PagePool::instance().addFresh(n)) return;
  if (left > n) runDetached([rest = left - n] { fillInPieces(rest); });
}

}  // namespace

void Bitmap::fillKeptMemory() {
  runDetached([left = PagePool::instance().missing(PagePool::kMaxBytes)] { fillInPieces(left); });
}

std::size_t Bitmap::keptMemory() { return PagePool::instance().kept(); }

Bitmap Bitmap::uninitialized(int width, int height) {
  checkPictureSize(width, height);
  Bitmap b;
  b.width_ = width;
  b.height_ = height;
  b.stride_ = (static_cast<std::ptrdiff_t>(width) * 3 + 3) & ~std::ptrdiff_t{3};
  b.pixels_ = allocate(b.byteCount());
  return b;
}

Bitmap::Bitmap(int width, int height, Bgr fill) : Bitmap(uninitialized(width, height)) {
  if (fill.b == fill.g && fill.g == fill.r) {
    std::memset(pixels_.get(), fill.b, byteCount());
    return;
  }
  std::uint8_t* first = row(0);
  for (int x = 0; x < width_; ++x) {
    first[3 * x] = fill.b;
    first[3 * x + 1] = fill.g;
    first[3 * x + 2] = fill.r;
  }
  for (int y = 1; y < height_; ++y) std::memcpy(row(y), first, static_cast<std::size_t>(stride_));
}

void Bitmap::addAlpha(std::uint8_t value) {
  if (empty()) return;
  alpha_ = allocate(static_cast<std::size_t>(width_) * height_);
  std::memset(alpha_.get(), value, static_cast<std::size_t>(width_) * height_);
}

Bitmap Bitmap::copyPixels() const {
  Bitmap b;
  b.assignPixels(*this);
  return b;
}

Bitmap Bitmap::clone() const {
  Bitmap b;
  b.assign(*this);
  return b;
}

void Bitmap::assignPixels(const Bitmap& source) {
  if (this == &source) {
    dropAlpha();
    return;
  }
  if (source.empty()) {
    *this = Bitmap();
    return;
  }
  if (width_ != source.width_ || height_ != source.height_ || !pixels_) {
    *this = uninitialized(source.width_, source.height_);
  }
  std::memcpy(pixels_.get(), source.pixels_.get(), byteCount());
  alpha_.reset();
}

void Bitmap::assign(const Bitmap& source) {
  if (this == &source) return;
  Storage keptAlpha = std::move(alpha_);
  const bool sameSize = width_ == source.width_ && height_ == source.height_;
  assignPixels(source);
  if (!source.hasAlpha()) return;
  const std::size_t n = static_cast<std::size_t>(width_) * height_;
  alpha_ = (sameSize && keptAlpha) ? std::move(keptAlpha) : allocate(n);
  std::memcpy(alpha_.get(), source.alpha_.get(), n);
}

bool Bitmap::samePixels(const Bitmap& other) const noexcept {
  if (width_ != other.width_ || height_ != other.height_) return false;
  for (int y = 0; y < height_; ++y) {
    if (std::memcmp(row(y), other.row(y), static_cast<std::size_t>(width_) * 3) != 0) return false;
  }
  if (hasAlpha() != other.hasAlpha()) return false;
  if (hasAlpha() &&
      std::memcmp(alpha_.get(), other.alpha_.get(), static_cast<std::size_t>(width_) * height_) != 0) {
    return false;
  }
  return true;
}

}  // namespace virmeya
