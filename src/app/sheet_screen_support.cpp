#include "app/sheet_screen_support.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>

#include "app/busy.h"
#include "app/qt_dialogs.h"
#include "app/qt_text.h"
#include "base/paths.h"
#include "store/pictures.h"
#include "store/store.h"

namespace kelvara::app {

CodeGridModel::CodeGridModel(Rows rows, Edit edit, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)), edit_(std::move(edit)) {}

void CodeGridModel::reload() {
    beginResetModel();
    cache_ = rows_();
    endResetModel();
}

int CodeGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cache_.size());
}

int CodeGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant CodeGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(cache_.size())) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const screens::CodeRow& row = cache_[static_cast<std::size_t>(index.row())];
    return qs(index.column() == 0 ? row.pcode : row.name);
}

QVariant CodeGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return qs(section == 0 ? screens::SheetTexts::kCodeColumn : screens::SheetTexts::kNameColumn);
}

Qt::ItemFlags CodeGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (edit_ && index.isValid()) f |= Qt::ItemIsEditable;
    return f;
}

bool CodeGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!edit_ || role != Qt::EditRole || !index.isValid()) return false;
    const bool ok =
        edit_(static_cast<std::size_t>(index.row()), index.column(), utf8(value.toString()));
    cache_ = rows_();
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 1));
    return ok;
}

RegisterSearchBinding::RegisterSearchBinding(QWidget* screen, screens::RegisterSearchBoxes& boxes,
                                             QLineEdit* fname, QLineEdit* lname, Act act,
                                             std::function<void()> next_control)
    : QObject(screen), boxes_(boxes), fname_(fname), lname_(lname), act_(std::move(act)) {
    connect(fname_, &QLineEdit::textEdited, this,
            [this](const QString& t) { act_([&] { boxes_.set_fname(utf8(t)); }); });
    connect(lname_, &QLineEdit::textEdited, this,
            [this](const QString& t) { act_([&] { boxes_.set_lname(utf8(t)); }); });
    for (QLineEdit* box : {fname_, lname_}) {
        connect(box, &QLineEdit::returnPressed, this, next_control);
        box->installEventFilter(this);
    }
}

void RegisterSearchBinding::show() {
    if (fname_->text() != qs(boxes_.fname())) fname_->setText(qs(boxes_.fname()));
    if (lname_->text() != qs(boxes_.lname())) lname_->setText(qs(boxes_.lname()));
}

void RegisterSearchBinding::add_controls(std::vector<Control>& controls, QLabel* fname_label,
                                         QLabel* lname_label, QPushButton* search,
                                         std::function<std::string()> boxes_off,
                                         std::function<std::string()> search_off) {
    using Boxes = screens::RegisterSearchBoxes;
    auto open = [this] { return boxes_.enabled(); };
    controls.push_back({.widget = fname_label, .caption = Boxes::kFnameCaption});
    controls.push_back({.widget = fname_, .enabled = open, .why_not = boxes_off});
    controls.push_back({.widget = lname_label, .caption = Boxes::kLnameCaption});
    controls.push_back({.widget = lname_, .enabled = open, .why_not = boxes_off});
    controls.push_back({.widget = search,
                        .caption = Boxes::kSearchCaption,
                        .enabled = [this] { return boxes_.search_enabled(); },
                        .why_not = std::move(search_off),
                        .action = [this] { boxes_.search(); }});
}

bool RegisterSearchBinding::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == fname_)
            act_([&] { boxes_.focus_fname(); });
        else if (watched == lname_)
            act_([&] { boxes_.focus_lname(); });
    }
    return QObject::eventFilter(watched, event);
}

void setup_grid(QTableView* view, CodeGridModel* model, bool editable) {
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(editable ? QAbstractItemView::DoubleClicked |
                                         QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    fit_grid(view);
}

void fit_grid(QTableView* view) {
    view->resizeColumnToContents(0);
    const int least = view->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 16;
    if (view->columnWidth(0) < least) view->setColumnWidth(0, least);
}

SheetScreenDialogs::SheetScreenDialogs(screens::Dialogs& inner, QWidget* screen,
                                       std::function<std::filesystem::path()> folder)
    : inner_(inner),
      screen_(screen),
      folder_(std::move(folder)),
      windowed_(dynamic_cast<QtDialogs*>(&inner) != nullptr) {}

bool SheetScreenDialogs::confirm(const std::string& text) {
    if (!windowed_) return inner_.confirm(text);
    return ask_yes_no(screen_.data(), text);
}

std::optional<std::filesystem::path> SheetScreenDialogs::choose_file(
    const std::string& caption, const std::vector<std::string>& extensions,
    const std::filesystem::path& start_folder) {
    return inner_.choose_file(caption, extensions, start_folder.empty() ? folder_() : start_folder);
}

void with_busy_box(QWidget* parent, const QString& text, const std::function<void()>& work) {
    // The program's busy indicator: it steps aside for any message box the work opens.
    Busy busy(parent, text);
    work();
}

void show_sample_picture(QLabel* label) {
    QPixmap pic;
    const std::filesystem::path file =
        paths::child(store::pic_folder(), screens::ItemSheetImport::kSamplePicture);
    if (!pic.load(qpath(file))) {
        for (const store::Picture& p : store::pictures())
            if (p.name == screens::ItemSheetImport::kSamplePicture)
                pic.loadFromData(reinterpret_cast<const uchar*>(p.bytes.data()),
                                 static_cast<uint>(p.bytes.size()), "BMP");
    }
    label->setPixmap(pic);
    label->setMinimumSize(pic.size());
}

void set_enabled_why(QWidget* w, bool enabled, const std::string& why) {
    w->setEnabled(enabled);
    w->setToolTip(enabled ? QString() : qs(why));
}

}  // namespace kelvara::app
