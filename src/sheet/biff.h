// What the workbook writer and reader share about the legacy format: the record identifiers of the
// workbook stream and the constants of the compound file that holds it. BIFF8.md beside this file
// describes what the writer makes of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvara::sheet::biff {

// Record identifiers (BIFF5, BIFF7 and BIFF8 alike unless noted).
enum : std::uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDatemode = 0x0022,
    kFilepass = 0x002F,
    kFont = 0x0031,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kCodepage = 0x0042,
    kColinfo = 0x007D,
    kBoundsheet = 0x0085,
    kPalette = 0x0092,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,  // BIFF5/7: a text cell with formatting runs
    kXf = 0x00E0,
    kSst = 0x00FC,       // BIFF8
    kLabelSst = 0x00FD,  // BIFF8
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,  // the text result of the FORMULA before it
    kRow = 0x0208,
    kWindow2 = 0x023E,
    kRk = 0x027E,
    kStyle = 0x0293,
    kFormat = 0x041E,
    kBof = 0x0809,
    // The BOF records of BIFF2, BIFF3 and BIFF4, which know no workbook of several sheets.
    kBof2 = 0x0009,
    kBof3 = 0x0209,
    kBof4 = 0x0409,
};

// BOF: the version word and the kinds of substream.
inline constexpr std::uint16_t kBiff8 = 0x0600;
inline constexpr std::uint16_t kBiff5 = 0x0500;  // Excel 5 and Excel 95 (BIFF7) alike
inline constexpr std::uint16_t kGlobals = 0x0005;
inline constexpr std::uint16_t kWorksheet = 0x0010;

// The largest data part of one BIFF8 record; longer content continues in CONTINUE records.
inline constexpr std::size_t kMaxRecordData = 8224;

// CODEPAGE 1200: the workbook's text is UTF-16 (every BIFF8 workbook).
inline constexpr std::uint16_t kCodepageUtf16 = 1200;

// Compound file.
inline constexpr char kCfbSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0',
                                          '\xA1', '\xB1', '\x1A', '\xE1'};
inline constexpr std::uint32_t kHeaderSize = 512;
inline constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
inline constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
inline constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
inline constexpr std::uint32_t kHeaderDifat = 109;  // FAT sector numbers in the header itself
inline constexpr std::uint32_t kDirEntrySize = 128;
inline constexpr std::uint32_t kMiniSector = 64;
inline constexpr std::uint32_t kMiniStreamCutoff = 4096;  // smaller streams live in the mini stream

// Directory entry types.
inline constexpr std::uint8_t kStorage = 1;
inline constexpr std::uint8_t kStream = 2;
inline constexpr std::uint8_t kRoot = 5;

}  // namespace kelvara::sheet::biff
