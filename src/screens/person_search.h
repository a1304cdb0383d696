// The three search boxes that the person screens share: person code, given name and surname. The
// box typed in last decides whether the search button is enabled and is the search field, its text
// without the blanks at its ends the search text; starting to type in one box empties the other
// two (moving through the boxes empties nothing). Typed text is UTF-8 from the
// window and is held as CP874 for the search; text that code page 874 cannot hold, or longer than
// its box, is refused with a message.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "ledger/persons.h"
#include "screens/dialogs.h"

namespace kelvara::screens {

class SearchBoxes {
  public:
    using Field = ledger::PersonField;

    // Widths of the code, given name and surname boxes, in characters.
    SearchBoxes(int code_width, int given_width, int surname_width);

    // The caption of a search field: "รหัสบุคคล", "ชื่อตัว", "นามสกุล".
    static const char* field_caption(Field field);
    // After a search: "ค้นตาม  " + the field's caption + "  =  " + the search text.
    std::string caption() const;

    int width(Field field) const { return widths_[index(field)]; }
    // A box's text as shown (UTF-8).
    const std::string& text(Field field) const { return shown_[index(field)]; }

    // Entering a box changes nothing: what was typed stays until typing starts in another box.
    void enter(Field field);
    // Typing into a box: it becomes the box typed in, and when it was not already, the other two
    // are emptied. False, with the reason told, when the text is too long for the box or has a
    // character that code page 874 cannot hold; the boxes then keep their texts.
    bool type(Dialogs& dialogs, Field field, const std::string& utf8);
    // Leaving the box typed in makes its field the search field and its text, blanks at the ends
    // removed, the search text. Leaving any other box (passed over with Tab) changes nothing.
    void leave(Field field);
    // enter(), type() and leave() in a row; false when the text was refused.
    bool fill(Dialogs& dialogs, Field field, const std::string& utf8);

    // The box typed in holds more than one character, blanks removed.
    bool search_enabled() const;

    // The box typed in last, and the search field (that box, once left).
    Field active() const { return active_; }
    Field field() const { return field_; }
    // CP874, blanks at the ends removed.
    const std::string& search_text() const { return search_; }

  private:
    static std::size_t index(Field field) { return static_cast<std::size_t>(field); }
    std::array<int, 3> widths_;
    std::array<std::string, 3> shown_;  // UTF-8
    std::array<std::string, 3> bytes_;  // CP874
    Field active_ = Field::Code;
    Field field_ = Field::Code;
    std::string search_;
};

// The name of a field as the session's xxgo holds it ("pcode", "fname", "lname") and back
// (std::nullopt for any other text).
std::string field_key(ledger::PersonField field);
std::optional<ledger::PersonField> field_of_key(const std::string& key);

// UTF-8 to CP874 for a box of `width` characters: std::nullopt, with the reason told through
// `dialogs`, for text that code page 874 cannot hold or that is too long. `caption` names the box.
std::optional<std::string> typed_text(Dialogs& dialogs, const std::string& utf8, int width,
                                      const std::string& caption);

}  // namespace kelvara::screens
