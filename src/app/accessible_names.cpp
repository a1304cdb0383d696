#include "app/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kelvara::app {

namespace {

bool is_box(const QWidget* w) {
    return w &&
           (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
            qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w));
}

// The first box in a layout item (a box itself, or the first box of a nested layout).
QWidget* first_box(QLayoutItem* item) {
    if (!item) return nullptr;
    if (QWidget* w = item->widget()) return is_box(w) ? w : nullptr;
    if (QLayout* inner = item->layout())
        for (int i = 0; i < inner->count(); ++i)
            if (QWidget* w = first_box(inner->itemAt(i))) return w;
    return nullptr;
}

// The box that `label` captions in `layout` (searched through nested layouts), or null.
QWidget* box_in(QLayout* layout, QLabel* label) {
    if (!layout) return nullptr;
    const int at = layout->indexOf(label);
    if (at >= 0) {
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, col = 0, rows = 0, cols = 0;
            grid->getItemPosition(at, &row, &col, &rows, &cols);
            if (QWidget* w = first_box(grid->itemAtPosition(row, col + cols))) return w;
            return first_box(grid->itemAtPosition(row + rows, col));
        }
        if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            int row = 0;
            QFormLayout::ItemRole role;
            form->getItemPosition(at, &row, &role);
            return first_box(form->itemAt(row, QFormLayout::FieldRole));
        }
        return first_box(layout->itemAt(at + 1));
    }
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = box_in(layout->itemAt(i)->layout(), label)) return w;
    return nullptr;
}

// A caption without its mnemonic's mark ("&&" is an ampersand of the caption).
QString caption_of(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    out.remove(QLatin1Char('&'));
    out.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    out = out.trimmed();
    while (out.endsWith(QLatin1Char(':'))) out.chop(1);
    return out.trimmed();
}

}  // namespace

QWidget* captioned_box(QLabel* label) {
    if (label->buddy()) return label->buddy();
    if (!label->parentWidget()) return nullptr;
    QWidget* box = box_in(label->parentWidget()->layout(), label);
    if (!box) return nullptr;
    for (QLabel* other : label->window()->findChildren<QLabel*>())
        if (other != label && other->buddy() == box) return nullptr;
    return box;
}

void name_controls(QWidget* window) {
    if (!window) return;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QString caption = caption_of(label->text());
        if (caption.isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap().isNull())
            continue;
        QWidget* box = label->buddy();
        if (!box) {
            // Only a box no other caption has taken: none is the buddy of another label (which
            // may come later in the window), none has a name yet.
            box = captioned_box(label);
            if (box && !box->accessibleName().isEmpty()) box = nullptr;
            if (box) label->setBuddy(box);
        }
        if (box && box->accessibleName().isEmpty()) box->setAccessibleName(caption);
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->accessibleName().isEmpty() && !caption_of(button->text()).isEmpty())
            button->setAccessibleName(caption_of(button->text()));
    // A list or box inside a titled frame with no caption of its own is named by the frame.
    for (QGroupBox* group : window->findChildren<QGroupBox*>()) {
        const QString title = caption_of(group->title());
        if (title.isEmpty()) continue;
        for (QWidget* w : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (is_box(w) && w->accessibleName().isEmpty()) w->setAccessibleName(title);
    }
}

}  // namespace kelvara::app
