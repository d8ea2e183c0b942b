// The assembly-source reader and writer. Byte 0 picks the kind (bit 0: DPLC), the version
// (bits 1-2: 1, 2, 3, 3), whether the text after its first form feed is another file read for
// its labels (bit 3) and the table (bits 4-5: the first to fourth of the file); the rest is
// the text. Whatever parses must write back identical when unedited, and read back to the
// same records when written anew, converted to the other form or edited (unless the writer
// says no text can, which a save refuses).

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/asm_source.h"

namespace {

// The macro form cannot hold shape bits above the low four.
std::vector<uint8_t> inMacroForm(std::vector<uint8_t> record, AsmKind kind, int version, AsmForm form) {
    if (form == AsmForm::Raw || kind == AsmKind::Dplc) return record;
    const size_t unit = static_cast<size_t>(asmUnitSize(kind, version));
    for (size_t at = static_cast<size_t>(asmCountSize(version)) + 1; at < record.size(); at += unit) record[at] &= 0x0F;
    return record;
}

// A frame that a macro-form file keeps in plain rows (edited or not) keeps its high shape bits,
// so where the writer had the loaded source (`rowsMayStay`) either record is right.
void expectRecords(const std::string& text, AsmKind kind, int version, AsmForm form, std::string_view table,
                   const std::vector<AsmFrameOut>& frames, bool rowsMayStay,
                   std::span<const AsmOtherSource> others = {}) {
    const auto back = parseAsm(text, kind, version, table, others);
    if (!back) std::abort();
    if (back->records.size() != frames.size()) std::abort();
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::vector<uint8_t>& record = back->records[i];
        if (record == inMacroForm(frames[i].record, kind, version, form)) continue;
        if (!rowsMayStay || record != frames[i].record) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const AsmKind kind = (data[0] & 1) != 0 ? AsmKind::Dplc : AsmKind::Mappings;
    const int version = 1 + (data[0] >> 1 & 3) % 3;
    const size_t tableChoice = data[0] >> 4 & 3;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string otherText;
    if ((data[0] & 8) != 0 && text.find('\f') != std::string::npos) {
        otherText = text.substr(text.find('\f') + 1);
        text.resize(text.find('\f'));
    }
    std::vector<AsmOtherSource> others;
    if (!otherText.empty()) others.push_back({"other.asm", otherText});

    auto first = parseAsm(text, kind, version, {}, others);
    if (!first) return 0;
    std::string table = first->tableLabel;
    if (tableChoice < first->tableLabels.size()) table = first->tableLabels[tableChoice];
    auto load = parseAsm(text, kind, version, table, others);
    if (!load) return 0;  // that table names a frame the file lacks
    if (load->records.size() != load->frameLabels.size()) std::abort();

    std::vector<AsmFrameOut> frames;
    for (size_t i = 0; i < load->records.size(); ++i) frames.push_back({load->frameLabels[i], load->records[i]});

    // Unedited: the same text.
    if (writeAsm(&load->source, load->tableLabel, frames, kind, version, load->form) != text) std::abort();

    // A new file in each form, and the other form as a conversion.
    for (const AsmForm form : {AsmForm::Macro, AsmForm::Raw}) {
        if (frames.empty()) break;
        expectRecords(writeAsm(nullptr, {}, frames, kind, version, form, "Fuzz"), kind, version, form, {}, frames,
                      false);
        if (form == load->form) continue;
        expectRecords(writeAsm(&load->source, load->tableLabel, frames, kind, version, form), kind, version, form,
                      load->tableLabel, frames, true);
    }

    // Edits: the first frame dropped, the last repeated with a changed piece or entry, a
    // frame of its own added in front.
    std::vector<AsmFrameOut> edited = frames;
    if (!edited.empty()) {
        AsmFrameOut last = edited.back();
        const size_t header = static_cast<size_t>(asmCountSize(version));
        if (last.record.size() > header) last.record[header] ^= 0x21;
        edited.erase(edited.begin());
        edited.push_back(last);
        edited.insert(edited.begin(), AsmFrameOut{"", last.record});
    }
    if (edited.empty()) return 0;
    AsmWriteNotes notes;
    const std::string written = writeAsm(&load->source, load->tableLabel, edited, kind, version, load->form, {}, &notes);
    if (!notes.failure.empty()) return 0;
    expectRecords(written, kind, version, load->form, load->tableLabel, edited, true, others);
    return 0;
}
