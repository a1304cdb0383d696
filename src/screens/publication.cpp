#include "screens/publication.h"

#include <algorithm>
#include <cmath>

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "screens/captions.h"
#include "screens/negative_list.h"
#include "store/fields.h"
#include "store/store.h"

namespace kelvara::screens {

using table::OpenMode;
using table::RowId;
using table::Table;

namespace {

bool all_digits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string trim_utf8(std::string_view s) { return std::string(text::trim_set(s, " \t")); }

}  // namespace

const char* Publication::option_caption(Option o) {
    switch (o) {
        case Option::ItemNames:
            return captions::kItemName;
        case Option::Schools:
            return "ชื่อโรงเรียน";
        case Option::Titles:
            return "คำนำหน้าชื่อ";
        case Option::Persons:
            return "ชื่อบุคลากร";
        case Option::Ledger:
            return "ข้อมูลเงินเดือน";
    }
    return "";
}

const std::vector<Publication::Choice>& Publication::charset_list() {
    static const std::vector<Choice> list = {
        {"ansi", "0"}, {"latin1", "1"}, {"tis620", "2"}, {"utf8", "3"}};
    return list;
}

Publication::Publication(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

Publication::~Publication() {
    try {
        close();
    } catch (...) {
        // Closing only discards a pending change and lets tables go.
    }
}

void Publication::open() {
    if (open_) return;
    session_.ena(true);
    try {
        Table::close_all();
        if (session_.xmonth.empty()) session_.xmonth = store::read_xmonth().value_or("");
        const std::string& xmonth = session_.xmonth;
        xzmonth_ = xmonth.size() == 4 ? xmonth.substr(2, 2) : std::string();
        xzyear_ = xmonth.size() == 4 ? "25" + xmonth.substr(0, 2) : std::string();

        xscode_.clear();
        if (store::table_exists("school")) {
            Table school = store::open_table("school", OpenMode::Shared);
            std::vector<RowId> rows = school.rows();
            if (!rows.empty())
                xscode_ = cp874::to_utf8(
                    text::trim(school.text(rows.front(), store::fields::school::scode)));
            school.close();
        }

        months_.clear();
        Table smonth = store::open_table("smonth", OpenMode::Shared);
        for (RowId r : smonth.rows()) {
            std::string value = text::trim(smonth.text(r, store::fields::smonth::ntmonth));
            if (value.size() == 1) value = "0" + value;
            months_.push_back(
                {cp874::to_utf8(text::trim(smonth.text(r, store::fields::smonth::ctmonth))),
                 value});
        }
        smonth.close();

        net_cfg_ = store::open_table("net_cfg", OpenMode::Shared);
        net_cfg_.field(store::fields::net_cfg::cset);
    } catch (...) {
        net_cfg_.close();
        Table::close_all();
        session_.ena(false);
        throw;
    }
    std::fill(std::begin(ticks_), std::end(ticks_), true);
    outstanding_ = false;
    month_chosen_ = false;
    send_enabled_ = true;
    progress_visible_ = false;
    progress_label_.clear();
    progress_fraction_ = 0;
    written_.clear();
    open_ = true;
}

void Publication::close() {
    if (!open_) return;
    open_ = false;
    if (net_cfg_.valid()) net_cfg_.revert();
    net_cfg_.close();
    Table::close_all();
    session_.ena(false);
}

std::optional<std::size_t> Publication::month_index() const {
    for (std::size_t i = 0; i < months_.size(); ++i)
        if (months_[i].value == xzmonth_) return i;
    return std::nullopt;
}

bool Publication::choose_month(std::size_t index) {
    if (!open_ || index >= months_.size()) return false;
    xzmonth_ = months_[index].value;
    month_chosen_ = true;
    outstanding_ = false;
    return true;
}

std::string Publication::working_year() const {
    return session_.xmonth.size() == 4 ? "25" + session_.xmonth.substr(0, 2) : std::string();
}

bool Publication::set_year(const std::string& text) {
    if (!open_) return false;
    // At most four characters, as the box takes them (Thai or not, each counts once).
    std::size_t chars = 0;
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    if (chars > 4) return false;
    xzyear_ = text;
    if (!outstanding_enabled()) outstanding_ = false;
    return true;
}

std::string Publication::xcset() const {
    if (!net_cfg_.valid()) return {};
    std::vector<RowId> rows = net_cfg_.rows();
    if (rows.empty()) return {};
    return text::trim(net_cfg_.text(rows.front(), store::fields::net_cfg::cset));
}

std::optional<std::size_t> Publication::charset_index() const {
    const std::string code = xcset();
    for (std::size_t i = 0; i < charset_list().size(); ++i)
        if (charset_list()[i].value == code) return i;
    return std::nullopt;
}

bool Publication::choose_charset(std::size_t index) {
    if (!open_ || index >= charset_list().size()) return false;
    publish::choose_charset(net_cfg_, charset_list()[index].value);
    return true;
}

bool Publication::save() {
    if (!open_) return false;
    publish::save_charset(net_cfg_);
    return true;
}

bool Publication::set_ticked(Option o, bool on) {
    if (!open_) return false;
    ticks_[static_cast<std::size_t>(o)] = on;
    send_enabled_ = std::any_of(std::begin(ticks_), std::end(ticks_), [](bool t) { return t; });
    return true;
}

bool Publication::outstanding_enabled() const {
    return open_ && !month_chosen_ && trim_utf8(xzyear_) == working_year();
}

bool Publication::set_outstanding(bool on) {
    if (!outstanding_enabled()) return false;
    outstanding_ = on;
    return true;
}

void Publication::report_progress(std::size_t position, std::size_t total) {
    if (total == 0) return;
    int percent = static_cast<int>(
        std::lround(100.0 * static_cast<double>(position) / static_cast<double>(total)));
    percent = std::min(percent, 99);
    if (percent == last_percent_) return;
    last_percent_ = percent;
    progress_label_ = std::to_string(percent) + " %";
    progress_fraction_ = static_cast<double>(position) / static_cast<double>(total);
    if (on_progress) on_progress();
}

bool Publication::prepare() {
    if (!open_) return false;
    save();
    const std::optional<publish::Charset> cs = publish::charset_of_code(xcset());
    if (!cs) {
        dialogs_.notice(kNoCharset);
        return false;
    }
    const std::string year = trim_utf8(xzyear_);
    if (year.size() != 4 || !all_digits(year)) {
        dialogs_.notice(kWrongYear);
        return false;
    }
    publish::Request request;
    request.yymm = year.substr(2, 2) + xzmonth_;
    request.charset = *cs;
    request.xscode = cp874::from_utf8(xscode_);
    request.parts.item_names = ticked(Option::ItemNames);
    request.parts.schools = ticked(Option::Schools);
    request.parts.titles = ticked(Option::Titles);
    request.parts.persons = ticked(Option::Persons);
    request.parts.ledger = ticked(Option::Ledger);
    request.outstanding = outstanding_ && outstanding_enabled();
    if (!store::is_month(request.yymm)) {
        dialogs_.notice(kNoMonth);
        return false;
    }

    written_.clear();
    last_percent_ = -1;
    progress_visible_ = true;
    progress_label_ = "0 %";
    progress_fraction_ = 0;
    if (on_progress) on_progress();
    publish::Result result;
    try {
        result = publish::publish_month(
            request, [this](std::size_t p, std::size_t t) { report_progress(p, t); });
    } catch (...) {
        progress_visible_ = false;
        if (on_progress) on_progress();
        throw;
    }
    switch (result.refusal) {
        case publish::Refusal::NoBackups:
            progress_visible_ = false;
            progress_label_.clear();
            if (on_progress) on_progress();
            dialogs_.notice(kNoMonth);
            return false;
        case publish::Refusal::ZeroSum:
            dialogs_.notice(kZeroSum);
            return false;
        case publish::Refusal::Negative: {
            std::vector<NegativePerson> persons;
            for (const publish::NegativeBalance& n : result.negatives)
                persons.push_back({cp874::to_utf8(n.pcode), cp874::to_utf8(n.name), n.balance});
            dialogs_.notice(negative_refusal(kNegative, persons));
            return false;
        }
        case publish::Refusal::None:
            break;
    }
    written_ = result.files;
    progress_label_ = "100 %";
    progress_fraction_ = 1;
    if (on_progress) on_progress();
    if (!result.notice.empty()) dialogs_.notice(result.notice);
    // Where the statements went, so that the user knows what to upload.
    if (!written_.empty()) {
        std::string done = "เตรียมข้อมูลเรียบร้อยแล้ว " + std::to_string(written_.size()) + " แฟ้ม อยู่ที่ " +
                           written_.front().parent_path().string() + " :";
        for (const std::filesystem::path& f : written_) done += " " + f.filename().string();
        dialogs_.notice(done);
    }
    return true;
}

bool Publication::send() {
    if (!send_enabled()) return false;
    if (on_send) on_send();
    return true;
}

}  // namespace kelvara::screens
