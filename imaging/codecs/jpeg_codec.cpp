// JPEG through libjpeg-turbo: decoding straight into BGR rows (grey, CMYK, YCCK, progressive, EXIF
// orientation, truncated files reported as incomplete) and encoding with quality, smoothing and
// optimal Huffman tables.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "imaging/codecs/codec_internal.h"
#include "imaging/parallel.h"

namespace virmeya::codecs {

namespace {

// A hostile progressive file can hold thousands of tiny scans, each a full pass over the picture.
constexpr int kMaxProgressiveScans = 500;
constexpr int kRowsPerRead = 16;
constexpr unsigned kExifMarker = JPEG_APP0 + 1;
constexpr unsigned kIccMarker = JPEG_APP0 + 2;

// libjpeg's two coefficient bytes per sample, for up to four full-resolution components: the most
// memory the whole-picture store of a progressive file may take, per pixel, besides a little for tables.
constexpr long kLibjpegBytesPerPixel = 8;
constexpr long kLibjpegSlack = 16L << 20;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  std::string message;       // a reason of our own, in the user's words
  int code = -1;             // else libjpeg's error code
  bool sawEof = false;       // the data ran out (libjpeg then inserts a fake end marker)
  bool hitMissingData = false;  // the entropy decoder needed bits that were not there
  bool sawBadData = false;   // codes that mean nothing: the decoder skipped to the next restart point
};

[[noreturn]] void errorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (err->message.empty() && err->code < 0) err->code = cinfo->err->msg_code;
  std::longjmp(err->jump, 1);
}

void emitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level >= 0) return;  // trace messages
  const int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF) err->sawEof = true;
  if (code == JWRN_HIT_MARKER) err->hitMissingData = true;
  if (code == JWRN_HUFF_BAD_CODE || code == JWRN_ARITH_BAD_CODE || code == JWRN_MUST_RESYNC) err->sawBadData = true;
  cinfo->err->num_warnings++;
}

struct CodeReason {
  int code;
  ImagingErrorKind kind;
  const char* reason;
};

constexpr const char* kBadMarkers = "маркеры JPEG идут в неверном порядке";
constexpr const char* kBadComponents = "неверное описание цветовых компонент";
constexpr CodeReason kReasons[] = {
    {JERR_NO_SOI, ImagingErrorKind::CorruptData, "это не файл JPEG"},
    {JERR_INPUT_EMPTY, ImagingErrorKind::CorruptData, "файл JPEG обрывается"},
    {JERR_INPUT_EOF, ImagingErrorKind::CorruptData, "файл JPEG обрывается"},
    {JERR_SOF_NO_SOS, ImagingErrorKind::CorruptData, kBadMarkers},
    {JERR_SOS_NO_SOF, ImagingErrorKind::CorruptData, kBadMarkers},
    {JERR_SOF_DUPLICATE, ImagingErrorKind::CorruptData, kBadMarkers},
    {JERR_SOI_DUPLICATE, ImagingErrorKind::CorruptData, kBadMarkers},
    {JERR_EOI_EXPECTED, ImagingErrorKind::CorruptData, kBadMarkers},
    {JERR_NO_IMAGE, ImagingErrorKind::CorruptData, "в файле нет изображения"},
    {JERR_UNKNOWN_MARKER, ImagingErrorKind::CorruptData, "неизвестный маркер"},
    {JERR_BAD_LENGTH, ImagingErrorKind::CorruptData, "неверная длина маркера"},
    {JERR_NO_HUFF_TABLE, ImagingErrorKind::CorruptData, "нет нужной таблицы Хаффмана"},
    {JERR_BAD_HUFF_TABLE, ImagingErrorKind::CorruptData, "неверная таблица Хаффмана"},
    {JERR_DHT_INDEX, ImagingErrorKind::CorruptData, "неверная таблица Хаффмана"},
    {JERR_NO_QUANT_TABLE, ImagingErrorKind::CorruptData, "нет нужной таблицы квантования"},
    {JERR_DQT_INDEX, ImagingErrorKind::CorruptData, "неверная таблица квантования"},
    {JERR_BAD_COMPONENT_ID, ImagingErrorKind::CorruptData, kBadComponents},
    {JERR_COMPONENT_COUNT, ImagingErrorKind::CorruptData, kBadComponents},
    {JERR_BAD_SAMPLING, ImagingErrorKind::CorruptData, kBadComponents},
    {JERR_BAD_MCU_SIZE, ImagingErrorKind::CorruptData, kBadComponents},
    {JERR_BAD_PROGRESSION, ImagingErrorKind::CorruptData, "неверные параметры прогрессивного прохода"},
    {JERR_EMPTY_IMAGE, ImagingErrorKind::CorruptData, "нулевой размер изображения"},
    {JERR_IMAGE_TOO_BIG, ImagingErrorKind::TooLarge, "изображение слишком велико"},
    {JERR_WIDTH_OVERFLOW, ImagingErrorKind::TooLarge, "изображение слишком велико"},
    {JERR_OUT_OF_MEMORY, ImagingErrorKind::TooLarge, "недостаточно памяти"},
    {JERR_NO_BACKING_STORE, ImagingErrorKind::TooLarge, "изображению нужно больше памяти, чем его размер допускает"},
    {JERR_BAD_PRECISION, ImagingErrorKind::Unsupported, "JPEG с точностью не 8 бит"},
    {JERR_SOF_UNSUPPORTED, ImagingErrorKind::Unsupported, "этот вид JPEG (без потерь или иерархический)"},
    {JERR_ARITH_NOTIMPL, ImagingErrorKind::Unsupported, "JPEG с арифметическим кодированием"},
    {JERR_CONVERSION_NOTIMPL, ImagingErrorKind::Unsupported, "JPEG с таким цветовым пространством"},
    {JERR_BAD_J_COLORSPACE, ImagingErrorKind::Unsupported, "JPEG с таким цветовым пространством"},
};

void outputNothing(j_common_ptr) {}

void progressMonitor(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxProgressiveScans) {
    reinterpret_cast<ErrorManager*>(cinfo->err)->message =
        "слишком много проходов прогрессивного JPEG (больше " + std::to_string(kMaxProgressiveScans) + ")";
    errorExit(cinfo);
  }
}

void installErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = errorExit;
  err.pub.emit_message = emitMessage;
  err.pub.output_message = outputNothing;
}

struct Decompressor {
  jpeg_decompress_struct cinfo{};
  ErrorManager err;
  jpeg_progress_mgr progress{};
  Decompressor() {
    installErrors(err);
    cinfo.err = &err.pub;
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
};

int orientationFromMarkers(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    if (m->marker == kExifMarker && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      return exifOrientation(m->data + 6, m->data_length - 6);
    }
  }
  return 1;
}

[[noreturn]] void failFrom(const ErrorManager& err) {
  if (!err.message.empty()) corrupt(err.message);
  for (const CodeReason& r : kReasons) {
    if (r.code != err.code) continue;
    if (r.kind == ImagingErrorKind::CorruptData) corrupt(r.reason);
    if (r.kind == ImagingErrorKind::Unsupported) unsupported(r.reason);
    throw ImagingError(r.kind, r.reason);
  }
  corrupt("данные изображения повреждены");
}

// The first scan of a progressive file (its DC scan) gives every block of its components at least one
// bit. Data too short even for that holds almost nothing of the picture, yet decoding it would make
// libjpeg allocate the whole-picture coefficient store: 2.8 KB claiming 30000 × 10000 took 2.6 GB.
// (Arithmetic coding may spend less than a bit; such files are left alone.)
void checkFirstScanFits(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.progressive_mode || cinfo.arith_code || cinfo.Ss != 0) return;
  std::uint64_t blocks = 0;
  for (int i = 0; i < cinfo.comps_in_scan; ++i) {
    const jpeg_component_info* c = cinfo.cur_comp_info[i];
    blocks += std::uint64_t{c->width_in_blocks} * c->height_in_blocks;
  }
  if (std::uint64_t{cinfo.src->bytes_in_buffer} * 8 < blocks) {
    corrupt("обрывается: в нём нет данных даже для первого прохода изображения");
  }
}

// A progressive picture whose data stopped between scans decodes without any missing-bits warning,
// but some coefficients never reached full precision.
bool progressiveUnfinished(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.progressive_mode || cinfo.coef_bits == nullptr) return false;
  for (int c = 0; c < cinfo.num_components; ++c) {
    for (int k = 0; k < DCTSIZE2; ++k) {
      if (cinfo.coef_bits[c][k] != 0) return true;
    }
  }
  return false;
}

// CMYK as libjpeg hands it out. Adobe's writers store the inks inverted (0 = full ink), and they
// mark their files with the APP14 marker; files without it store plain ink amounts.
void cmykRowToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    bgr[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
    bgr[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    bgr[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
  }
}

}  // namespace

PictureInfo probeJpeg(const std::uint8_t* data, std::size_t size) {
  Decompressor d;
  PictureInfo info;
  info.format = PictureFormat::Jpeg;
  if (setjmp(d.err.jump)) failFrom(d.err);
  jpeg_create_decompress(&d.cinfo);
  jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&d.cinfo, kExifMarker, 0xFFFF);
  jpeg_read_header(&d.cinfo, TRUE);
  checkDecodeSize(d.cinfo.image_width, d.cinfo.image_height);
  checkFirstScanFits(d.cinfo);
  info.width = static_cast<int>(d.cinfo.image_width);
  info.height = static_cast<int>(d.cinfo.image_height);
  info.orientation = orientationFromMarkers(d.cinfo);
  return info;
}

namespace {

// Everything before the rows: the header, the colour profile and orientation (into `picture`), the
// checks of size and data, the output colour space (RGB ordered as `rgb` says, or CMYK), and the start
// of decompression. The caller holds the setjmp.
void startJpeg(Decompressor& d, const std::uint8_t* data, std::size_t size, DecodedPicture& picture,
               J_COLOR_SPACE rgb) {
  jpeg_decompress_struct& cinfo = d.cinfo;
  jpeg_create_decompress(&cinfo);
  d.progress.progress_monitor = progressMonitor;
  cinfo.progress = &d.progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&cinfo, kExifMarker, 0xFFFF);
  jpeg_save_markers(&cinfo, kIccMarker, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  if (d.err.sawEof) corrupt("файл обрывается в заголовке");
  JOCTET* profile = nullptr;
  unsigned int profileSize = 0;
  if (jpeg_read_icc_profile(&cinfo, &profile, &profileSize) && profile != nullptr) {
    picture.iccProfile.assign(profile, profile + profileSize);
    std::free(profile);
  }
  checkDecodeSize(cinfo.image_width, cinfo.image_height);
  checkFirstScanFits(cinfo);
  // Saved markers live in the picture's memory pool, which finishing the decompression frees.
  picture.orientation = orientationFromMarkers(cinfo);

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : rgb;
  // Bounds libjpeg's own buffers (the whole-picture coefficient store of progressive files) by the
  // picture's size; beyond it libjpeg stops rather than use temporary files.
  cinfo.mem->max_memory_to_use =
      kLibjpegBytesPerPixel * static_cast<long>(cinfo.image_width) * static_cast<long>(cinfo.image_height) +
      kLibjpegSlack;
}

// After the rows: finishes the decompression and tells `picture` what was lost. The caller holds the
// setjmp.
void finishJpeg(Decompressor& d, DecodedPicture& picture) {
  const bool unfinished = d.err.sawEof && progressiveUnfinished(d.cinfo);
  jpeg_finish_decompress(&d.cinfo);
  // Missing bits where the file goes on mean damage (a marker in the middle of the data), not an end.
  if (d.err.sawEof && (d.err.hitMissingData || unfinished)) {
    picture.incomplete = true;
    picture.warning = "файл JPEG обрывается: изображение загружено не полностью";
  } else if (d.err.sawBadData || d.err.hitMissingData) {
    picture.incomplete = true;
    picture.warning = "файл JPEG повреждён: часть изображения может быть искажена";
  }
}

// A JPEG handed out as RGB rows a band at a time.
class JpegRowSource final : public RowSource {
 public:
  JpegRowSource(int width, int height, std::unique_ptr<Decompressor> d)
      : RowSource(width, height), d_(std::move(d)) {}

  void read(std::uint8_t* band, int count) override {
    const std::size_t rowBytes = static_cast<std::size_t>(width()) * 3;
    rows_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) rows_[static_cast<std::size_t>(i)] = band + rowBytes * static_cast<std::size_t>(i);
    if (setjmp(d_->err.jump)) failFrom(d_->err);
    int done = 0;
    while (done < count) {
      done += static_cast<int>(
          jpeg_read_scanlines(&d_->cinfo, rows_.data() + done, static_cast<JDIMENSION>(count - done)));
    }
  }

  void finish(DecodedPicture& picture) override {
    if (setjmp(d_->err.jump)) failFrom(d_->err);
    finishJpeg(*d_, picture);
  }
  void setProfile(Bytes profile) { iccProfile_ = std::move(profile); }

 private:
  std::unique_ptr<Decompressor> d_;  // on the heap: libjpeg keeps pointers into it
  std::vector<JSAMPROW> rows_;
};

std::unique_ptr<Decompressor> startJpegRows(const std::uint8_t* data, std::size_t size, DecodedPicture& header) {
  auto d = std::make_unique<Decompressor>();
  if (setjmp(d->err.jump)) failFrom(d->err);
  startJpeg(*d, data, size, header, JCS_RGB);
  if (header.orientation != 1 || d->cinfo.out_color_space != JCS_RGB) return nullptr;
  jpeg_start_decompress(&d->cinfo);
  return d;
}

}  // namespace

std::unique_ptr<RowSource> jpegRows(const std::uint8_t* data, std::size_t size) {
  DecodedPicture header;
  std::unique_ptr<Decompressor> d = startJpegRows(data, size, header);
  if (d == nullptr) return nullptr;
  const int width = static_cast<int>(d->cinfo.output_width), height = static_cast<int>(d->cinfo.output_height);
  auto source = std::make_unique<JpegRowSource>(width, height, std::move(d));
  source->setProfile(std::move(header.iccProfile));
  return source;
}

void decodeJpeg(const std::uint8_t* data, std::size_t size, DecodedPicture& picture) {
  Decompressor d;
  jpeg_decompress_struct& cinfo = d.cinfo;
  // Declared before setjmp so that a longjmp never skips a destructor.
  Bitmap bitmap;
  // After `bitmap`, so that leaving early waits for the mapping before the pixels are freed.
  std::optional<SideTask> mapping;
  std::unique_ptr<std::uint8_t[]> cmykRows;
  JSAMPROW rows[kRowsPerRead];
  if (setjmp(d.err.jump)) failFrom(d.err);

  startJpeg(d, data, size, picture, JCS_EXT_BGR);
  const bool cmyk = cinfo.out_color_space == JCS_CMYK;
  jpeg_start_decompress(&cinfo);

  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  bitmap = takeStorage(picture, width, height);
  // libjpeg fills rows on this core; another one maps the fresh pages ahead of it meanwhile.
  mapping.emplace([&bitmap] { bitmap.mapPages(); });
  if (cmyk) {
    const bool inverted = cinfo.saw_Adobe_marker;
    cmykRows.reset(new std::uint8_t[static_cast<std::size_t>(width) * 4 * kRowsPerRead]);
    while (cinfo.output_scanline < cinfo.output_height) {
      const int y0 = static_cast<int>(cinfo.output_scanline);
      const int n = std::min(kRowsPerRead, height - y0);
      for (int i = 0; i < n; ++i) rows[i] = cmykRows.get() + static_cast<std::size_t>(i) * width * 4;
      const int got = static_cast<int>(jpeg_read_scanlines(&cinfo, rows, n));
      for (int i = 0; i < got; ++i) cmykRowToBgr(rows[i], bitmap.row(y0 + i), width, inverted);
    }
  } else {
    while (cinfo.output_scanline < cinfo.output_height) {
      const int y0 = static_cast<int>(cinfo.output_scanline);
      const int n = std::min(kRowsPerRead, height - y0);
      for (int i = 0; i < n; ++i) rows[i] = bitmap.row(y0 + i);
      jpeg_read_scanlines(&cinfo, rows, n);
    }
  }
  mapping.reset();
  finishJpeg(d, picture);
  applyOrientation(bitmap, picture.orientation);
  picture.bitmap = std::move(bitmap);
}

namespace {

// Compressed bytes go straight into a growing vector (no second copy of the finished file).
struct VectorDestination {
  jpeg_destination_mgr pub;
  Bytes* out;
};

constexpr std::size_t kDestChunk = 256 * 1024;

void initDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  dest->out->resize(kDestChunk);
  dest->pub.next_output_byte = dest->out->data();
  dest->pub.free_in_buffer = dest->out->size();
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  const std::size_t used = dest->out->size();
  dest->out->resize(used * 2);
  dest->pub.next_output_byte = dest->out->data() + used;
  dest->pub.free_in_buffer = dest->out->size() - used;
  return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

struct Compressor {
  jpeg_compress_struct cinfo{};
  ErrorManager err;
  Compressor() {
    installErrors(err);
    cinfo.err = &err.pub;
  }
  ~Compressor() { jpeg_destroy_compress(&cinfo); }
};

// Compressed bytes handed to a ByteSink in pieces. A sink that fails (a full disk) must not throw
// through libjpeg's C frames: its exception is kept and libjpeg is stopped through its error exit.
struct SinkDestination {
  static constexpr std::size_t kChunk = 64 * 1024;
  jpeg_destination_mgr pub;
  ByteSink* sink;
  std::uint8_t* buffer;        // kChunk bytes
  std::exception_ptr* failure; // where the sink's exception is kept
};

bool passToSink(SinkDestination& dest, std::size_t n) {
  try {
    dest.sink->put(dest.buffer, n);
    return true;
  } catch (...) {
    *dest.failure = std::current_exception();
    return false;
  }
}

void initSinkDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = SinkDestination::kChunk;
}

boolean emptySinkDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
  if (!passToSink(*dest, SinkDestination::kChunk)) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = SinkDestination::kChunk;
  return TRUE;
}

void termSinkDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
  if (!passToSink(*dest, SinkDestination::kChunk - dest->pub.free_in_buffer)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// One JPEG encode as every file we write is made; each step holds its own setjmp, as a longjmp needs
// a live frame. Rows are RGB in the order `space` says. `destFailure`, when given, holds an exception
// of the destination's to be thrown instead of the general failure.
class JpegEncoder {
 public:
  explicit JpegEncoder(jpeg_destination_mgr* dest, const std::exception_ptr* destFailure = nullptr)
      : dest_(dest), destFailure_(destFailure) {}

  void start(int width, int height, J_COLOR_SPACE space, const JpegOptions& options, const Bytes& exif) {
    if (setjmp(c_.err.jump)) failed();
    jpeg_create_compress(&c_.cinfo);
    c_.cinfo.dest = dest_;
    c_.cinfo.image_width = static_cast<JDIMENSION>(width);
    c_.cinfo.image_height = static_cast<JDIMENSION>(height);
    c_.cinfo.input_components = 3;
    c_.cinfo.in_color_space = space;
    jpeg_set_defaults(&c_.cinfo);
    jpeg_set_quality(&c_.cinfo, std::clamp(options.quality, 1, 100), TRUE);
    c_.cinfo.smoothing_factor = std::clamp(options.smoothing, 0, 100);
    c_.cinfo.optimize_coding = options.optimize ? TRUE : FALSE;
    if (!exif.empty()) c_.cinfo.write_JFIF_header = FALSE;
    jpeg_start_compress(&c_.cinfo, TRUE);
    if (!exif.empty()) {
      jpeg_write_marker(&c_.cinfo, kExifMarker, exif.data(), static_cast<unsigned>(exif.size()));
    }
  }
  void write(JSAMPARRAY rows, int count) {
    if (setjmp(c_.err.jump)) failed();
    jpeg_write_scanlines(&c_.cinfo, rows, static_cast<JDIMENSION>(count));
  }
  void finish() {
    if (setjmp(c_.err.jump)) failed();
    jpeg_finish_compress(&c_.cinfo);
  }
  int nextRow() const { return static_cast<int>(c_.cinfo.next_scanline); }

 private:
  [[noreturn]] void failed() {
    if (destFailure_ != nullptr && *destFailure_) std::rethrow_exception(*destFailure_);
    throw ImagingError(ImagingErrorKind::WriteFailed, "ошибка сжатия JPEG");
  }

  Compressor c_;
  jpeg_destination_mgr* dest_;
  const std::exception_ptr* destFailure_;
};

// A JPEG made from RGB rows as they come.
class JpegRowSink final : public RowSink {
 public:
  JpegRowSink(int width, int height, const JpegOptions& options, ByteSink& out)
      : buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(SinkDestination::kChunk)),
        dest_{{}, &out, buffer_.get(), &failure_},
        encoder_(&dest_.pub, &failure_),
        rowBytes_(static_cast<std::size_t>(width) * 3) {
    dest_.pub.init_destination = initSinkDestination;
    dest_.pub.empty_output_buffer = emptySinkDestination;
    dest_.pub.term_destination = termSinkDestination;
    encoder_.start(width, height, JCS_RGB, options, {});
  }
  void write(const std::uint8_t* band, int count) override {
    rows_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      rows_[static_cast<std::size_t>(i)] = const_cast<std::uint8_t*>(band) + rowBytes_ * static_cast<std::size_t>(i);
    }
    encoder_.write(rows_.data(), count);
  }
  void finish() override { encoder_.finish(); }

 private:
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::exception_ptr failure_;
  SinkDestination dest_;
  JpegEncoder encoder_;
  std::size_t rowBytes_;
  std::vector<JSAMPROW> rows_;
};

// libjpeg refuses a marker whose data (without its length field) is longer than this.
constexpr std::size_t kMaxMarkerData = 65533;
// Past this a thumbnail cannot fit a marker at any quality worth trying; it is not even encoded.
constexpr std::size_t kMaxThumbnailPixels = 1u << 20;
// Tried in turn until the thumbnail fits its marker.
constexpr int kThumbnailQualities[] = {75, 50, 30, 15};

// The EXIF block: "Exif\0\0" and a big-endian TIFF structure whose IFD0 says the pixels are stored
// upright and whose IFD1 points at the thumbnail, which follows the directories.
class ExifBuilder {
 public:
  Bytes build(const Bytes& thumbnail) {
    text("Exif");
    u16(0);
    text("MM");
    u16(42);
    u32(8);  // IFD0 right after the header
    // IFD0: one entry.
    u16(1);
    entry(0x0112, kShort, 1, 1);  // Orientation: upright
    u32(kIfd1);
    // IFD1: entries in tag order, then the resolutions they point at, then the thumbnail.
    u16(kIfd1Entries);
    entry(0x0103, kShort, 1, 6);  // Compression: JPEG
    entry(0x011A, kRational, 1, kResolutions);  // XResolution
    entry(0x011B, kRational, 1, kResolutions + 8);  // YResolution
    entry(0x0128, kShort, 1, 2);  // ResolutionUnit: inches
    entry(0x0201, kLong, 1, kThumbnailAt);  // JPEGInterchangeFormat
    entry(0x0202, kLong, 1, static_cast<std::uint32_t>(thumbnail.size()));  // JPEGInterchangeFormatLength
    u32(0);  // no further directory
    for (int i = 0; i < 2; ++i) {
      u32(72);
      u32(1);
    }
    out_.insert(out_.end(), thumbnail.begin(), thumbnail.end());
    return std::move(out_);
  }

  // Bytes of the block before the thumbnail.
  static constexpr std::size_t kOverhead = 6 + 8 + 18 + 78 + 16;

 private:
  static constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;
  static constexpr std::uint16_t kIfd1Entries = 6;
  // Offsets count from the TIFF header, which follows the six bytes "Exif\0\0".
  static constexpr std::uint32_t kIfd1 = 8 + 18;
  static constexpr std::uint32_t kResolutions = kIfd1 + 2 + 12 * kIfd1Entries + 4;
  static constexpr std::uint32_t kThumbnailAt = kResolutions + 16;
  static_assert(kOverhead == 6 + kThumbnailAt);

  void text(const char* s) {
    for (; *s != 0; ++s) out_.push_back(static_cast<std::uint8_t>(*s));
  }
  void u16(unsigned v) {
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    out_.push_back(static_cast<std::uint8_t>(v));
  }
  void u32(std::uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  }
  // A SHORT value sits in the first two bytes of the value field.
  void entry(unsigned tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    if (type == kShort) {
      u16(value);
      u16(0);
    } else {
      u32(value);
    }
  }

  Bytes out_;
};

// Compresses `bitmap`; `exif`, when not empty, becomes the APP1 marker right after the start marker
// (the JFIF marker is then left out, as EXIF files have it).
Bytes compress(const Bitmap& bitmap, const JpegOptions& options, const Bytes& exif) {
  if (bitmap.empty()) throw ImagingError(ImagingErrorKind::InvalidArgument, "пустое изображение");
  Bytes out;
  VectorDestination dest{};
  dest.pub.init_destination = initDestination;
  dest.pub.empty_output_buffer = emptyOutputBuffer;
  dest.pub.term_destination = termDestination;
  dest.out = &out;
  JpegEncoder encoder(&dest.pub);
  encoder.start(bitmap.width(), bitmap.height(), JCS_EXT_BGR, options, exif);
  JSAMPROW rows[kRowsPerRead];
  const int height = bitmap.height();
  while (encoder.nextRow() < height) {
    const int y0 = encoder.nextRow();
    const int n = std::min(kRowsPerRead, height - y0);
    for (int i = 0; i < n; ++i) rows[i] = const_cast<std::uint8_t*>(bitmap.row(y0 + i));
    encoder.write(rows, n);
  }
  encoder.finish();
  return out;
}

// The EXIF block holding `thumbnail`, or nothing when it cannot fit a marker.
Bytes exifBlock(const Bitmap& thumbnail) {
  if (static_cast<std::size_t>(thumbnail.width()) * static_cast<std::size_t>(thumbnail.height()) >
      kMaxThumbnailPixels) {
    return {};
  }
  for (const int quality : kThumbnailQualities) {
    const Bytes small = compress(thumbnail, JpegOptions{quality, 0, true}, {});
    if (ExifBuilder::kOverhead + small.size() <= kMaxMarkerData) return ExifBuilder().build(small);
  }
  return {};
}

}  // namespace

std::unique_ptr<RowSink> jpegRowSink(int width, int height, const JpegOptions& options, ByteSink& out) {
  return std::make_unique<JpegRowSink>(width, height, options, out);
}

}  // namespace virmeya::codecs

namespace virmeya {

std::vector<std::uint8_t> encodeJpeg(const Bitmap& bitmap, const JpegOptions& options) {
  return codecs::compress(bitmap, options, {});
}

std::vector<std::uint8_t> encodeJpeg(const Bitmap& bitmap, const JpegOptions& options, const Bitmap* thumbnail) {
  if (bitmap.empty()) throw ImagingError(ImagingErrorKind::InvalidArgument, "пустое изображение");
  if (thumbnail == nullptr || thumbnail->empty()) return codecs::compress(bitmap, options, {});
  return codecs::compress(bitmap, options, codecs::exifBlock(*thumbnail));
}

}  // namespace virmeya
