// The studio's job: its progress reaches WAIT, Esc and the cancel button stop it midway, input and
// the commands that would change what it reads are refused while it runs, and Apply as a job, cancelled
// or finished, leaves the document, the history and CommittedImage as the synchronous Apply would.
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <thread>

#include "tests/ui/effects_window.h"
#include "ui/status_panels.h"

namespace virmeya {
namespace {

// Work that reports half its rows and then runs bands until it is cancelled or released, so the
// test decides when it ends. Returns normally when released.
struct HeldWork {
  std::atomic<bool> release{false};
  std::atomic<int> bandsAfterCancel{0};
  void operator()(Progress& progress) {
    ProgressRun run(&progress, 100);
    run.advance(50);
    while (!release.load()) {
      parallelRows(64, [&](int, int) {
        if (progress.cancelRequested()) bandsAfterCancel.fetch_add(1);
        std::this_thread::yield();
      }, 1);
    }
  }
};

bool sameBytes(const Bitmap& a, const Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.hasAlpha() != b.hasAlpha()) return false;
  for (int y = 0; y < a.height(); ++y) {
    if (!std::equal(a.row(y), a.row(y) + 3 * a.width(), b.row(y))) return false;
  }
  return true;
}

Bitmap pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, rgb(std::uint8_t(x * 3 + y), std::uint8_t(y * 5), std::uint8_t(x ^ y)));
  return b;
}

class JobTest : public test::EffectsWindowTest {
 protected:
  // Opens a photo on the Effects page and selects the solarisation.
  void openOnSolarisation(int w, int h) {
    openOnEffects(pattern(w, h));
    page->tool().selectCategory(kColourCategory);
    page->tool().selectEffect(4);  // "Соляризация"
  }
  // Starts held work and waits until WAIT shows its half.
  void startHeld(HeldWork& work) {
    QSignalSpy moved(child<QProgressBar>("WAIT"), &QProgressBar::valueChanged);
    ASSERT_TRUE(studio.job().start([&work](Progress& p) { work(p); }, {}));
    ASSERT_TRUE(moved.wait(10000));
    ASSERT_EQ(child<QProgressBar>("WAIT")->value(), 50);
  }
  // Waits for the job's end; returns whether it was cancelled.
  bool waitForEnd() {
    QSignalSpy ended(&studio.job(), &Job::finished);
    EXPECT_TRUE(ended.wait(10000));
    return ended.value(0).value(0).toBool();
  }
};

TEST_F(JobTest, ProgressReachesWaitAndEscCancelsMidway) {
  window->show();
  HeldWork work;
  startHeld(work);
  auto* wait = child<QProgressBar>("WAIT");
  auto* cancel = child<QToolButton>("WaitCancel");
  auto* status = child<QWidget>("Stata");
  EXPECT_TRUE(wait->isVisible());
  EXPECT_TRUE(cancel->isVisible());
  // WAIT and its button share the status bar.
  EXPECT_EQ(wait->geometry().united(cancel->geometry()), status->rect());
  EXPECT_TRUE(studio.busy());
  // A second job is refused while the first runs.
  EXPECT_FALSE(studio.job().start([](Progress&) {}, {}));

  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_TRUE(studio.job().progress().cancelRequested());
  EXPECT_TRUE(waitForEnd());
  work.release = true;  // never needed: the cancelled bands ended the work
  EXPECT_FALSE(studio.busy());
  EXPECT_FALSE(wait->isVisible());
  EXPECT_FALSE(cancel->isVisible());
  EXPECT_EQ(wait->value(), 0);
}

TEST_F(JobTest, TheCancelButtonCancelsAndAFinishedRunIsNotCancelled) {
  window->show();
  {
    HeldWork work;
    startHeld(work);
    QTest::mouseClick(child<QToolButton>("WaitCancel"), Qt::LeftButton);
    EXPECT_TRUE(waitForEnd());
  }
  HeldWork work;
  startHeld(work);
  work.release = true;
  EXPECT_FALSE(waitForEnd());
}

TEST_F(JobTest, InputAndCommandsWaitWhileAJobRuns) {
  openOnSolarisation(60, 40);
  ASSERT_TRUE(page->tool().apply());  // something to undo
  window->show();
  const QString undoCaption = studio.undoCaption();
  const Page pageBefore = studio.page();
  HeldWork work;
  startHeld(work);
  // The model refuses what would change the document, the history or the settings the job reads.
  EXPECT_FALSE(studio.undo());
  EXPECT_FALSE(studio.openPhoto(dir.filePath(QStringLiteral("photo.png"))).ok());
  EXPECT_FALSE(page->tool().setControl(QStringLiteral("AreaBox"), 2));
  EXPECT_FALSE(page->tool().startApply());
  EXPECT_FALSE(page->tool().apply());
  // The window holds clicks and shortcuts back.
  QTest::mouseClick(child<QPushButton>("OkFilter"), Qt::LeftButton);
  QTest::mouseClick(child<QToolButton>("EBT"), Qt::LeftButton);
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(studio.page(), pageBefore);
  EXPECT_EQ(studio.undoCaption(), undoCaption);
  EXPECT_TRUE(studio.undoMenuEnabled());
  EXPECT_EQ(page->tool().controlValue(QStringLiteral("AreaBox")), 0);
  work.release = true;
  EXPECT_FALSE(waitForEnd());
  // Afterwards everything answers again.
  EXPECT_TRUE(page->tool().setControl(QStringLiteral("AreaBox"), 2));
  EXPECT_TRUE(studio.undo());
}

TEST_F(JobTest, ApplyCancelledLeavesEverythingAsBefore) {
  openOnSolarisation(900, 600);
  ASSERT_TRUE(page->tool().apply());
  page->tool().selectThumbnail(0);
  const Bitmap photo = studio.image().photo().bitmap.clone();
  const Bitmap committed = studio.committedImage().clone();
  const Bitmap undo = studio.undoImage().clone();
  const QString caption = studio.undoCaption();
  const int layers = studio.image().layerCount();

  QSignalSpy ended(page, &EffectsPage::applyEnded);
  page->applyEffect();
  ASSERT_TRUE(studio.busy());
  // Nothing changes before the job's end arrives.
  EXPECT_TRUE(sameBytes(studio.image().photo().bitmap, photo));
  studio.job().cancel();
  ASSERT_TRUE(ended.wait(10000));
  EXPECT_FALSE(studio.busy());
  EXPECT_EQ(studio.image().layerCount(), layers);
  EXPECT_TRUE(sameBytes(studio.image().photo().bitmap, photo));
  EXPECT_TRUE(sameBytes(studio.committedImage(), committed));
  EXPECT_TRUE(sameBytes(studio.undoImage(), undo));
  EXPECT_EQ(studio.undoCaption(), caption);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(JobTest, ApplyAsAJobGivesTheBytesOfTheDirectApply) {
  openOnSolarisation(300, 200);
  page->tool().selectThumbnail(2);
  const Bitmap committed = studio.committedImage().clone();
  QSignalSpy ended(page, &EffectsPage::applyEnded);
  QTest::mouseClick(child<QPushButton>("OkFilter"), Qt::LeftButton);
  ASSERT_TRUE(studio.busy());
  ASSERT_TRUE(ended.wait(10000));
  EXPECT_EQ(ended.count(), 1);
  EXPECT_EQ(studio.undoCaption(), QString::fromUtf8(undo_caption::kEffect));
  EXPECT_TRUE(sameBytes(studio.undoImage(), committed));
  const Bitmap viaJob = studio.image().photo().bitmap.clone();
  // The same choice applied directly, from the same CommittedImage.
  page->tool().cancel();
  ASSERT_TRUE(page->tool().apply());
  EXPECT_TRUE(sameBytes(studio.image().photo().bitmap, viaJob));
  EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
}  // namespace virmeya
