/*
 * Turns catalogue errors, rejected size rows and size problems into text for the user. Most
 * wording is looked up by key through ReadLangText, and places are all written by FileAndLine, so
 * both kinds of report name a file alike. The English detail carried in a TCatalogueError's what()
 * is not part of these texts.
 */
#include "catalogue/CatalogueMessages.h"

#include "engine/core.h"
#include "platform/Sinks.h"

namespace tessel {

namespace {

std::string FileAndLine(const std::filesystem::path& File, int Line) {
    std::string Text = File.string();
    if (Line > 0) Text += ", " + ReadLangText("Catalogue_Line_text") + " " + std::to_string(Line);
    return Text;
}

} // namespace

std::string CatalogueErrorText(const TCatalogueError& Error) {
    // Set beforehand so that a problem value without a case below still gives a valid key.
    const char* Key = "Catalogue_Unreadable_text";
    switch (Error.Problem) {
    case TCatalogueProblem::Unreadable:
        Key = "Catalogue_Unreadable_text";
        break;
    case TCatalogueProblem::TooFewFields:
        Key = "Catalogue_TooFewFields_text";
        break;
    case TCatalogueProblem::NotANumber:
        Key = "Catalogue_NotANumber_text";
        break;
    case TCatalogueProblem::OutsideFolder:
        Key = "Catalogue_OutsideFolder_text";
        break;
    case TCatalogueProblem::CannotWrite:
        Key = "Catalogue_CannotWrite_text";
        break;
    case TCatalogueProblem::BadPicture:
        Key = "Catalogue_BadPicture_text";
        break;
    }
    return ReadLangText(Key) + "\n" + FileAndLine(Error.File, Error.Line);
}

void ReportCatalogueError(const TCatalogueError& Error) {
    reporter().showMessage(CatalogueErrorText(Error));
}

std::string BadSizeRowsText(const std::vector<TBadSizeRow>& Rows) {
    // The heading is returned even when Rows is empty, so a caller that wants silence then must
    // test Rows first.
    std::string Text = ReadLangText("Size_BadRows_text");
    for (const TBadSizeRow& Row : Rows)
        Text += "\n" + FileAndLine(Row.File, Row.Line);
    return Text;
}

std::string SizeProblemText(TSizeProblem Problem) {
    // The first three are the picker's own fixed texts.
    switch (Problem) {
    case TSizeProblem::None:
        return {};
    case TSizeProblem::Duplicate:
        return "ชื่อของขนาดภาพซ้ำกับของเดิม ไม่สามารถสร้างใหม่ได้";
    case TSizeProblem::BadWidth:
        return "ใส่ค่าความกว้างไม่ถูกต้อง ไม่สามารถสร้างใหม่ได้";
    case TSizeProblem::BadHeight:
        return "ใส่ค่าความสูงไม่ถูกต้อง ไม่สามารถสร้างใหม่ได้";
    case TSizeProblem::TooSmall:
        return ReadLangText("Size_TooSmall_text");
    case TSizeProblem::TooLarge:
        return ReadLangText("Size_TooLarge_text");
    }
    // Reached only by a value outside the enumeration, which reads as no problem.
    return {};
}

} // namespace tessel
