// A window keeps the size it opened with (the window manager draws no resize strip), so what an
// action shows in it must find room there: every shown control lies wholly inside the window and
// gets at least the room its contents need, and the window's layout needs no more than the window.
// A control the action disabled says why in its tooltip.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QWidget>
#include <map>

namespace kelvara::testing {

// No two captions of a window underline the same key.
inline void expect_unique_mnemonics(QWidget* window, const char* when) {
    std::map<QString, QString> owner;
    auto take = [&](const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty()) return;
        const auto [at, fresh] = owner.emplace(key.toString(), text);
        EXPECT_TRUE(fresh) << when << ": " << text.toStdString() << " and "
                           << at->second.toStdString();
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && b->isVisibleTo(window)) take(b->text());
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->window() == window && l->buddy() && l->isVisibleTo(window)) take(l->text());
}

inline void expect_fits_window(QWidget* window, const char* when) {
    QApplication::processEvents();
    expect_unique_mnemonics(window, when);
    if (QLayout* layout = window->layout()) {
        layout->activate();
        const QSize need = layout->totalMinimumSize();
        EXPECT_LE(need.width(), window->width()) << when;
        EXPECT_LE(need.height(), window->height()) << when;
    }
    const QRect inside = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->window() != window) continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QProgressBar*>(w) || qobject_cast<QAbstractItemView*>(w);
        if (!control || w->parentWidget()->inherits("QAbstractScrollArea")) continue;
        if (qobject_cast<QAbstractItemView*>(w->parentWidget())) continue;  // an editor in a cell
        const QString name = w->objectName() + QStringLiteral(" ") + w->metaObject()->className();
        if (!w->isEnabled() && w->toolTip().isEmpty() && !qobject_cast<QLabel*>(w) &&
            (!w->parentWidget() || w->parentWidget()->isEnabled()))
            ADD_FAILURE() << when << ": disabled without why: " << name.toStdString() << " "
                          << w->property("text").toString().toStdString();
        const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(at)) << when << ": " << name.toStdString() << " at " << at.x()
                                         << "," << at.y() << " " << at.width() << "x" << at.height()
                                         << " outside " << inside.width() << "x" << inside.height();
        // What the control needs: a wrapped label its height at its width, others their least
        // size (a button its caption, a box a few characters).
        QSize least = w->minimumSizeHint();
        if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap())
            least = QSize(0, label->heightForWidth(label->width()));
        if (auto* label = qobject_cast<QLabel*>(w); label && label->hasScaledContents())
            least = QSize(0, 0);  // a picture drawn to the label's size
        if (qobject_cast<QAbstractItemView*>(w)) least = QSize(0, 0);
        EXPECT_GE(w->width(), least.width()) << when << ": " << name.toStdString() << " cut";
        EXPECT_GE(w->height(), least.height()) << when << ": " << name.toStdString() << " cut";
    }
}

}  // namespace kelvara::testing
