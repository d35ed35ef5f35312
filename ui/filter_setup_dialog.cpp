// The effect settings dialog, built from the settings' control table.
#include "ui/filter_setup_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/control_form.h"
#include "workspace/effects_tool.h"

namespace virmeya {

namespace {
// Converts with the view's explicit size, so the text needs no terminating null.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

FilterSetupDialog::FilterSetupDialog(EffectsTool& tool, QWidget* parent) : QDialog(parent), tool_(tool) {
  setObjectName(QStringLiteral("FilterSetup"));
  setWindowTitle(QStringLiteral("Настройки эффекта"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->tabBar()->hide();  // one page at a time, chosen by the effect
  // The form's rows come from the same control table that syncFromModel shows later. Each change
  // goes straight to tool_.setControl with the control's name and value, so a value changes while
  // the dialog is still open and not only on OK.
  form_ = new ControlForm(ControlForm::rowsOf(filterSetupControls()),
                          [this](const QString& name, int value) { tool_.setControl(name, value); }, {}, this);
  // One page per caption, in caption order, so the index given to showPage counts in this same
  // order. Each page is named after its caption and filled with that caption's part of the form.
  for (std::string_view caption : filterSetupPageCaptions()) {
    auto* page = new QWidget(pages_);
    page->setObjectName(text(caption));
    form_->build(text(caption), page);
    pages_->addTab(page, text(caption));
  }
  layout->addWidget(pages_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("SetupOk"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Отменить"), this);
  cancel->setObjectName(QStringLiteral("SetupCancel"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Any change in the tool is read back into the form while the dialog exists.
  connect(&tool_, &EffectsTool::stateChanged, this, [this] { syncFromModel(); });
  setFixedSize(380, 180);
  // Fills the controls once, after every page has been built.
  syncFromModel();
}

void FilterSetupDialog::showPage(int index) {
  // Values are read again before a page appears. The index is clamped to the pages that exist:
  // with seven pages, 9 shows page 6 and −1 shows page 0.
  syncFromModel();
  pages_->setCurrentIndex(std::clamp(index, 0, pages_->count() - 1));
}

int FilterSetupDialog::currentPage() const { return pages_->currentIndex(); }

QWidget* FilterSetupDialog::control(const QString& name) const { return form_->widget(name); }

// The form takes its values from the tool's current setup, following the control table.
void FilterSetupDialog::syncFromModel() { form_->show(tool_.setup(), filterSetupControls()); }

}  // namespace virmeya
