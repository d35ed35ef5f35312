// The fixture of the tests that drive the Effects page inside a whole window, offscreen.
#pragma once

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "tests/ui/ui_test_support.h"
#include "ui/effects_page.h"
#include "ui/main_window.h"

namespace virmeya::test {

class EffectsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ASSERT_TRUE(dir.isValid());
    studio.setConfigDir(dir.path());
    studio.setContentRoot(dir.filePath(QStringLiteral("content")));
    window = std::make_unique<MainWindow>(studio);
    window->setMessageSink([](QMessageBox::Icon, const QString&) {});
    window->resize(1000, 724);
    page = window->findChild<EffectsPage*>(QStringLiteral("EffectsPage"));
    ASSERT_NE(page, nullptr);
    page->setMessageSink([this](const QString& m) { messages.append(m); });
  }
  // Opens `photo` and enters the Effects page; returns once the page's first strip is filled (the
  // filling commits layer 0, so a test that looks at CommittedImage starts after it).
  void openOnEffects(const Bitmap& photo) {
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    writePicture(photo, path.toStdString());
    ASSERT_TRUE(studio.openPhoto(path).ok());
    QSignalSpy filled(page, &EffectsPage::stripFilled);
    studio.showEffectsPage();
    ASSERT_TRUE(filled.wait(10000));
  }
  template <class T>
  T* child(const char* name) const {
    return window->findChild<T*>(QString::fromLatin1(name));
  }

  QTemporaryDir dir;
  Studio studio;
  std::unique_ptr<MainWindow> window;
  EffectsPage* page = nullptr;
  QStringList messages;  // what the page reported instead of showing a box
};

}  // namespace virmeya::test
