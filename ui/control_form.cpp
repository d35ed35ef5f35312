// The form builder: one grid per panel or page, one row per control.
#include "ui/control_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace virmeya {

namespace {

// These are grid columns. kColumns is the span used by titles, headings, notes and lists that
// cross the whole width.
enum Column { kLabel = 0, kWidget = 1, kValue = 2, kColumns = 3 };

QLabel* boldLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// The colour is stored as the "virmeyaColour" property. The click handler reads it back, and
// show() uses its presence to tell a colour button from any other push button. name() gives the
// "#rrggbb" form the style sheet needs.
void paintColour(QPushButton* b, int rgbValue) {
  b->setProperty("virmeyaColour", rgbValue);
  const QColor c = QColor::fromRgb(static_cast<QRgb>(rgbValue));
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #333; min-width: 40px; min-height: 18px; }")
                       .arg(c.name()));
}

}  // namespace

ControlForm::ControlForm(std::vector<FormRow> rows, std::function<void(const QString&, int)> set, FormHooks hooks,
                         QObject* parent)
    : QObject(parent), rows_(std::move(rows)), set_(std::move(set)), hooks_(std::move(hooks)) {}

// Only rows whose group matches are laid out, in table order. line counts the grid rows used so
// far. Every heading keyed to a row's name goes above it, in the order the headings are listed.
void ControlForm::build(const QString& group, QWidget* page, const FormDecor& decor) {
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setColumnStretch(kWidget, 1);
  int line = 0;
  if (!decor.title.isEmpty()) grid->addWidget(boldLabel(decor.title, page), line++, 0, 1, kColumns);
  // A radio group's name maps to a QButtonGroup. The map lives for one build call, so groups are
  // exclusive within a page only.
  std::map<QString, QObject*> radios;
  for (const FormRow& row : rows_) {
    if (row.group != group) continue;
    for (const auto& [before, heading] : decor.headings) {
      if (before == row.name) grid->addWidget(boldLabel(heading, page), line++, 0, 1, kColumns);
    }
    addRow(row, page, grid, line, radios);
  }
  // The note's lines stay together, one under the other, in one label.
  if (!decor.notes.isEmpty()) {
    auto* l = new QLabel(decor.notes.join(QLatin1Char('\n')), page);
    l->setWordWrap(true);
    grid->addWidget(l, line++, 0, 1, kColumns);
  }
  // Whatever height is left goes below the controls (or to a thumbnail list that asked for it).
  bool stretched = false;
  // A thumbnail list has already set its own row stretch. In that case no empty stretching row is
  // added below.
  for (int r = 0; r < line; ++r) stretched = stretched || grid->rowStretch(r) > 0;
  if (!stretched) grid->setRowStretch(line, 1);
}

// line is advanced here, except for a row that shares the previous line or a row that ends up with
// no widget.
void ControlForm::addRow(const FormRow& row, QWidget* page, QGridLayout* grid, int& line,
                         std::map<QString, QObject*>& radios) {
  // A control beside the one before shares its line: the one before holds the label column.
  const bool beside = row.sameRow && line > 0;
  const int at = beside ? line - 1 : line;
  const QString name = row.name;
  // Changes are reported only while show() is not writing values, so values the form displays
  // never echo back to set_.
  auto report = [this, name](int value) {
    if (!showing_) set_(name, value);
  };
  QWidget* widget = nullptr;
  QWidget* extra = hooks_.beside ? hooks_.beside(name, page) : nullptr;
  // A check or radio button that shares its line keeps to the label column.
  const FormRow* next = &row + 1;
  // row is an element of rows_, so &row + 1 is the next table row. If that row shares this line in
  // the same group, or a hook supplies a widget beside this one, a check or radio button keeps to
  // the label column and leaves the widget column free.
  const bool joined = extra != nullptr || (next < rows_.data() + rows_.size() && next->sameRow && next->group == row.group);
  auto labelled = [&](QWidget* w, int span) {
    if (!row.label.isEmpty()) {
      auto* label = new QLabel(row.label, page);
      label->setBuddy(w);
      grid->addWidget(label, at, kLabel);
      companions_[name].push_back(label);
    }
    grid->addWidget(w, at, kWidget, 1, span);
  };
  switch (row.kind) {
    case ControlKind::Slider: {
      auto* s = new QSlider(Qt::Horizontal, page);
      s->setRange(row.minimum, row.maximum);
      s->setValue(row.initial);
      s->setAccessibleName(row.label);
      // Every slider shows its number from the start and follows it while it moves.
      auto* value = new QLabel(QString::number(row.initial), page);
      value->setObjectName(name + QStringLiteral("Value"));
      // The label is made as wide as "-888", so it does not change width as the number changes
      // length.
      value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QString::number(-888)));
      value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      connect(s, &QSlider::valueChanged, value, [value](int v) { value->setNum(v); });
      connect(s, &QSlider::valueChanged, this, report);
      labelled(s, 1);
      grid->addWidget(value, at, kValue);
      values_[name] = value;
      companions_[name].push_back(value);
      widget = s;
      break;
    }
    case ControlKind::Check:
    case ControlKind::Radio: {
      QAbstractButton* b = nullptr;
      if (row.kind == ControlKind::Check) {
        b = new QCheckBox(row.label, page);
        connect(b, &QAbstractButton::toggled, this, [report](bool on) { report(on ? 1 : 0); });
      } else {
        b = new QRadioButton(row.label, page);
        // The first radio button of a group creates the group on the page; the later ones join it,
        // which makes them exclusive.
        QObject*& group = radios[row.radioGroup];
        if (group == nullptr) group = new QButtonGroup(page);
        static_cast<QButtonGroup*>(group)->addButton(b);
        // A radio button reports being cleared too; only the one switched on is a choice.
        connect(b, &QAbstractButton::toggled, this, [report](bool on) {
          if (on) report(1);
        });
      }
      b->setChecked(row.initial != 0);
      grid->addWidget(b, at, kLabel, 1, joined ? 1 : kColumns);
      widget = b;
      break;
    }
    case ControlKind::Choice: {
      auto* combo = new QComboBox(page);
      combo->addItems(row.items);
      combo->setCurrentIndex(row.initial);
      connect(combo, &QComboBox::currentIndexChanged, this, report);
      // A drop-down spans both the widget and value columns, since it has no value label.
      labelled(combo, 2);
      widget = combo;
      break;
    }
    case ControlKind::Colour: {
      auto* b = new QPushButton(page);
      paintColour(b, row.initial);
      connect(b, &QPushButton::clicked, this, [b, report] {
        // The dialog opens on the colour last painted rather than the table's initial one.
        // Cancelling gives an invalid colour and reports nothing. The handler never repaints the
        // button itself; it changes colour only when show() paints it.
        const int current = b->property("virmeyaColour").toInt();
        const QColor chosen = QColorDialog::getColor(QColor::fromRgb(static_cast<QRgb>(current)), b->window());
        if (chosen.isValid()) report(static_cast<int>(chosen.rgb() & 0xFFFFFF));
      });
      if (!row.label.isEmpty()) {
        auto* label = new QLabel(row.label, page);
        grid->addWidget(label, at, kLabel);
        companions_[name].push_back(label);
      }
      grid->addWidget(b, at, kWidget, Qt::AlignLeft);
      widget = b;
      break;
    }
    case ControlKind::Thumbnails:
      // The hook's widget receives report as its way to change the control. It spans the full row
      // and takes the row stretch, which build then sees.
      if (hooks_.widget) widget = hooks_.widget(name, page, report);
      if (widget != nullptr) {
        grid->addWidget(widget, at, 0, 1, kColumns);
        grid->setRowStretch(at, 1);
      }
      break;
  }
  if (widget == nullptr) return;
  widget->setObjectName(name);
  widgets_[name] = widget;
  // For a joined check or radio button this is the free cell beside it.
  if (extra != nullptr) grid->addWidget(extra, at, kWidget, Qt::AlignLeft);
  if (!beside) ++line;
}

// Each widget is updated by what it is. Check and radio buttons are checkable, while colour
// buttons are not but carry the property. Labels that follow a control are enabled and disabled
// with it.
void ControlForm::show(const std::function<int(const QString&)>& value,
                       const std::function<bool(const QString&)>& enabled) {
  showing_ = true;
  for (const auto& [name, w] : widgets_) {
    const int v = value(name);
    if (auto* s = qobject_cast<QSlider*>(w)) s->setValue(v);
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) b->setChecked(v != 0);
    if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setCurrentIndex(v);
    if (auto* b = qobject_cast<QPushButton*>(w); b && b->property("virmeyaColour").isValid()) paintColour(b, v);
    if (auto it = values_.find(name); it != values_.end()) it->second->setNum(v);
    const bool on = enabled(name);
    w->setEnabled(on);
    for (QWidget* companion : companions_[name]) companion->setEnabled(on);
  }
  showing_ = false;
}

QWidget* ControlForm::widget(const QString& name) const {
  if (auto it = widgets_.find(name); it != widgets_.end()) return it->second;
  return nullptr;
}

}  // namespace virmeya
