// The content loader: the names of content files, what it reports for a file it cannot read, and
// its cache (hits, rewritten files, the memory bound, reuse of storage, several threads at once).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "algorithms/colour_effects.h"
#include "effects/content_loader.h"
#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"

namespace virmeya {
namespace {

// A scratch folder that removes itself; pictures are written as PNG whatever the name, since
// content is recognised by its bytes and PNG keeps the pixels exact.
struct ContentLoaderTest : ::testing::Test {
  ContentLoaderTest() {
    root.dir = std::filesystem::temp_directory_path() /
               (std::string("virmeya-loader-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root.dir);
    std::filesystem::create_directories(root.dir);
  }
  ~ContentLoaderTest() override { std::filesystem::remove_all(root.dir); }

  std::filesystem::path put(const std::filesystem::path& file, const Bitmap& picture) const {
    const auto bytes = encodePicture(picture, PictureFormat::Png);
    return putBytes(file, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::filesystem::path putBytes(const std::filesystem::path& file, const std::string& bytes) const {
    const auto path = root.dir / file;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  ContentRoot root;
};

Bgr grey(int v) { return Bgr{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

// Room for exactly `count` pictures of 10 × 10.
std::size_t roomFor(std::size_t count) { return count * Bitmap(10, 10).byteCount(); }

TEST_F(ContentLoaderTest, FilesAreNamedByTheContentRule) {
  EXPECT_EQ(root.overlay(kGradientsKind, true, 7), root.dir / "Data" / "Small" / "Gradients" / "7.jpg");
  EXPECT_EQ(root.overlay(kColorLightsKind, false, 13), root.dir / "Data" / "Full" / "ColorLights" / "13.jpg");
  EXPECT_EQ(root.area("VinMax.jpg"), root.dir / "Area" / "VinMax.jpg");
  put("Data/Small/Gradients/7.jpg", Bitmap(4, 3, rgb(10, 200, 30)));
  EXPECT_EQ(loadOverlay(root, kGradientsKind, true, 7)->pixel(3, 2), rgb(10, 200, 30));
  put("Area/Up.jpg", Bitmap(2, 2, kWhite));
  EXPECT_EQ(loadAreaMask(root, "Up.jpg")->pixel(1, 1), kWhite);
}

TEST_F(ContentLoaderTest, FilesItCannotReadAreReportedByNameAndNotCached) {
  struct Case {
    const char* name;
    bool written;
    std::string bytes;
  };
  const Case cases[] = {{"missing.jpg", false, ""}, {"garbage.jpg", true, "this is not a picture"}, {"empty.jpg", true, ""}};
  ContentLoader loader;
  for (const Case& c : cases) {
    const auto path = c.written ? putBytes(c.name, c.bytes) : root.dir / c.name;
    try {
      loader.picture(path);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ImagingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(loader.entryCount(), 0u);
}

TEST_F(ContentLoaderTest, ASecondRequestSharesThePictureAndAStretchedOneIsKeptApart) {
  const auto path = put("g.jpg", Bitmap(20, 15, rgb(10, 200, 30)));
  ContentLoader loader;
  const ContentPicture own = loader.picture(path);
  EXPECT_EQ(loader.picture(path), own);
  const ContentPicture stretched = loader.picture(path, 33, 90);
  ASSERT_NE(stretched, own);
  EXPECT_EQ(stretched->width(), 33);
  EXPECT_EQ(stretched->height(), 90);
  EXPECT_TRUE(stretched->samePixels(stretchBilinear(*own, 33, 90)));
  EXPECT_EQ(loader.picture(path, 33, 90), stretched);
  EXPECT_EQ(loader.entryCount(), 2u);
}

TEST_F(ContentLoaderTest, ARewrittenFileIsReadAgain) {
  const auto path = put("o.jpg", Bitmap(4, 4, rgb(1, 2, 3)));
  ContentLoader loader;
  EXPECT_EQ(loader.picture(path)->pixel(0, 0), rgb(1, 2, 3));
  put("o.jpg", Bitmap(5, 4, rgb(7, 8, 9)));
  const ContentPicture again = loader.picture(path);
  EXPECT_EQ(again->width(), 5);
  EXPECT_EQ(again->pixel(0, 0), rgb(7, 8, 9));
  EXPECT_EQ(loader.entryCount(), 1u);
}

TEST_F(ContentLoaderTest, TheCacheKeepsTheMostRecentlyUsedWithinItsBudget) {
  ContentLoader loader(roomFor(2));
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 4; ++i) files.push_back(put(std::to_string(i) + ".jpg", Bitmap(10, 10, grey(i))));
  const ContentPicture first = loader.picture(files[0]);
  loader.picture(files[1]);
  EXPECT_EQ(loader.picture(files[0]), first);  // used again: now the most recent
  loader.picture(files[2]);                     // pushes out 1, not 0
  EXPECT_EQ(loader.entryCount(), 2u);
  EXPECT_EQ(loader.picture(files[0]), first);
  // The pictures it holds stay within the budget; one spare block may be kept beside them.
  EXPECT_LE(loader.bytesHeld(), roomFor(3));
  // A picture larger than the whole budget is handed out but not kept.
  const auto large = put("large.jpg", Bitmap(30, 30, kWhite));
  EXPECT_EQ(loader.picture(large)->width(), 30);
  EXPECT_LE(loader.bytesHeld(), roomFor(3));
}

TEST_F(ContentLoaderTest, AnEvictedPictureNobodyHoldsLendsItsStorageToTheNextDecode) {
  const auto a = put("a.jpg", Bitmap(10, 10, rgb(1, 1, 1)));
  const auto b = put("b.jpg", Bitmap(10, 10, rgb(2, 2, 2)));
  const auto c = put("c.jpg", Bitmap(10, 10, rgb(3, 3, 3)));
  ContentLoader loader(roomFor(1));
  const std::uint8_t* storageOfA = loader.picture(a)->data();
  loader.picture(b);  // pushes out a, whose storage nobody holds
  const ContentPicture third = loader.picture(c);
  EXPECT_EQ(third->data(), storageOfA);
  EXPECT_EQ(third->pixel(9, 9), rgb(3, 3, 3));
  // A picture still held is never decoded over.
  const ContentPicture held = loader.picture(a);
  loader.picture(b);
  const ContentPicture next = loader.picture(c);
  EXPECT_NE(next->data(), held->data());
  EXPECT_EQ(held->pixel(9, 9), rgb(1, 1, 1));
  EXPECT_EQ(next->pixel(9, 9), rgb(3, 3, 3));
}

TEST_F(ContentLoaderTest, ThreadsReadingAtOnceEachGetTheirOwnFilesPixels) {
  constexpr int kFiles = 6, kThreads = 4, kRounds = 40;
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < kFiles; ++i) files.push_back(put(std::to_string(i) + ".jpg", Bitmap(10, 10, grey(40 * i))));
  ContentLoader loader(roomFor(2));  // small enough that pictures are pushed out and decoded again
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const int i = (r * (t + 1) + t) % kFiles;
        const ContentPicture p = i % 2 ? loader.picture(files[i], 7, 5) : loader.picture(files[i]);
        if (p->pixel(p->width() - 1, p->height() - 1) != grey(40 * i)) ++wrong[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  EXPECT_LE(loader.bytesHeld(), roomFor(3));  // the budget and one spare block
}

}  // namespace
}  // namespace virmeya
