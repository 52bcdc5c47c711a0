/*
 * Tests the text handling under the catalogues, from bytes to fields to files. Bytes are decoded
 * into lines with a known encoding, a line is cut into fields by one of two rules, and a field may
 * then be read as a number. The comma rule splits at commas alone, and from the right when the
 * first field may hold some; comma text also splits at blanks, and quotes protect both. The last
 * two tests cover the folders that turn a name from a catalogue into a file to read or replace.
 */
#include "catalogue/CatalogueFolder.h"
#include "catalogue/CatalogueText.h"
#include "catalogue/tests/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

using Fields = std::vector<std::string>;

// Copies the views into strings, so that they can be compared with the expected fields and printed
// on failure.
Fields Texts(const std::vector<std::string_view>& Views) {
    return Fields(Views.begin(), Views.end());
}

// The last Count − 1 fields are cut off at the rightmost commas, and the first takes all that is
// left, commas included. A line with too few fields fills them from the right and leaves the first
// ones empty. Complete is what tells ",,", three empty fields, from "", a line without enough of
// them.
TEST(CatalogueText, SplitsFromTheRightSoNamesMayHoldCommas) {
    struct Case {
        std::string_view Line;
        size_t Count;
        Fields Expected;
        bool Complete;
    };
    const Case Cases[] = {
        {"Civil, full dress,male.csv,female.csv", 3, {"Civil, full dress", "male.csv", "female.csv"}, true},
        {"a,b,c", 3, {"a", "b", "c"}, true},
        {",,", 3, {"", "", ""}, true},
        {"", 3, {"", "", ""}, false},
        {"only", 3, {"", "", "only"}, false},
        {"one,two", 3, {"", "one", "two"}, false},
        {"x,1,2,3", 4, {"x", "1", "2", "3"}, true},
    };
    for (const Case& C : Cases) {
        const TRightFields Split = SplitFromRight(C.Line, C.Count);
        EXPECT_EQ(Texts(Split.Fields), C.Expected) << C.Line;
        EXPECT_EQ(Split.Complete, C.Complete) << C.Line;
    }
    // An empty line is one empty field here, whereas ReadCommaText finds none in it.
    EXPECT_EQ(Texts(SplitAtCommas("a,,b")), (Fields{"a", "", "b"}));
    EXPECT_EQ(Texts(SplitAtCommas("")), (Fields{""}));
}

// A blank line is kept, so that line numbers stay right, but the end of the last line does not
// start another one. A CR at the very end of the text is dropped too.
TEST(CatalogueText, LinesEndInLfOrCrLfAndACrNeverJoinsAField) {
    const TTextFile File = DecodeTextFile("a,b\r\nc,d\ne\r\n\r\nlast\r");
    EXPECT_EQ(File.Lines, (Fields{"a,b", "c,d", "e", "", "last"}));
    EXPECT_EQ(File.Encoding, TTextEncoding::Utf8);
    EXPECT_EQ(DecodeTextFile("").Lines, Fields{});
    EXPECT_EQ(DecodeTextFile("one\n").Lines, Fields{"one"});
    // The literal is in two pieces because the "b" of "bom" is a hexadecimal digit and would be
    // read as part of the escape before it.
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF"
                             "bom\n")
                  .Lines,
              Fields{"bom"});
}

// The bytes decide the encoding: 0xAA cannot start a character in UTF-8, so the text is taken for
// code page 874. Writing must give the same bytes back, the curly quotes and the CR LF included.
TEST(CatalogueText, TextThatIsNotUtf8IsThaiCodePage874AndIsWrittenBackInIt) {
    // "ชุดขาว" (white uniform) and a curly quote in code page 874.
    const std::string Thai874 = "\xAA\xD8\xB4\xA2\xD2\xC7,\x93q\x94\r\n";
    const TTextFile File = DecodeTextFile(Thai874);
    EXPECT_EQ(File.Encoding, TTextEncoding::Thai874);
    ASSERT_EQ(File.Lines.size(), 1u);
    EXPECT_EQ(File.Lines[0], "ชุดขาว,\u201Cq\u201D");
    EXPECT_EQ(EncodeTextFile(File.Lines, File.Encoding), Thai874);
    // A character the code page cannot hold: the file is written in UTF-8 instead.
    const Fields WithChinese{"ชุด", "学院"};
    // The whole file changes to UTF-8, the Thai line included, since one file cannot mix two
    // encodings.
    EXPECT_EQ(EncodeTextFile(WithChinese, TTextEncoding::Thai874), "ชุด\r\n学院\r\n");
    EXPECT_EQ(EncodeTextFile(WithChinese, TTextEncoding::Utf8), "ชุด\r\n学院\r\n");
}

TEST(CatalogueText, CommaTextReadsQuotesBlanksAndEmptyFields) {
    struct Case {
        std::string_view Line;
        Fields Expected;
    };
    // Blanks next to a comma belong to the separator, but blanks alone separate as well. A comma
    // at either end adds an empty field. A pair of quotes is one empty field, while an empty or
    // blank line has none. A quote left open runs to the end of the line.
    const Case Cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"\"Master of Arts\",fac.csv", {"Master of Arts", "fac.csv"}},
        {"Master of Arts,fac.csv", {"Master", "of", "Arts", "fac.csv"}}, // unquoted blanks split
        {"a, b ,  c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"\"\"", {""}},
        {"", {}},
        {"   ", {}},
        {"\"say \"\"hi\"\", then\",1", {"say \"hi\", then", "1"}},
        {"\"open quote", {"open quote"}},
        {"a\tb", {"a", "b"}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ReadCommaText(C.Line), C.Expected) << C.Line;
}

// Lists that would come back different if written without quotes: blanks, a tab, quotes, commas
// and empty fields.
TEST(CatalogueText, CommaTextWrittenReadsBackTheSameFields) {
    const std::vector<Fields> Lists = {
        {"คณะ นิเทศศาสตร์ (ชมพู)", "11", "part.png", "-3", "4"},
        {"say \"hi\", then", "", "tab\there"},
        {""},
        {"", ""},
        {"plain"},
    };
    for (const Fields& List : Lists) {
        const std::string Line = WriteCommaText(List);
        EXPECT_EQ(ReadCommaText(Line), List) << Line;
    }
    EXPECT_EQ(WriteCommaText({"คณะ ก", "12"}), "\"คณะ ก\",12");
    // Written as nothing at all, a single empty field would read back as no field.
    EXPECT_EQ(WriteCommaText({""}), "\"\"");
}

// A blank is allowed before the number but not after it. Values outside 32 bits give no value
// rather than a wrapped one, and both ends of the range are still read.
TEST(CatalogueText, NumbersAreDecimalIntegersWithNothingAfterThem) {
    struct Case {
        std::string_view Field;
        std::optional<int32_t> Value;
    };
    const Case Cases[] = {
        {"12", 12},
        {" 12", 12},
        {"-5", -5},
        {"+5", 5},
        {"12 ", std::nullopt},
        {"", std::nullopt},
        {"+-5", std::nullopt},
        {"0x10", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"1.5", std::nullopt},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ParseDecimal(C.Field), C.Value) << "'" << C.Field << "'";
}

// The path is only a label for the error, so the file need not exist. Field indexes count from 0:
// Integer(1) reads "12".
TEST(CatalogueText, LineFieldsNameTheFileAndLineOfAnError) {
    const std::filesystem::path File = "/catalogue/org.csv";
    const TLineFields Line(File, 7, {"name", "12", "x"});
    EXPECT_EQ(Line.Integer(1), 12);
    try {
        Line.Integer(2);
        FAIL();
    } catch (const TCatalogueError& Error) {
        EXPECT_EQ(Error.Problem, TCatalogueProblem::NotANumber);
        EXPECT_EQ(Error.File, File);
        EXPECT_EQ(Error.Line, 7);
        EXPECT_NE(std::string(Error.what()).find("org.csv, line 7"), std::string::npos) << Error.what();
    }
    // The line has three fields. Asking for four, or for a field past the end, is reported as a
    // catalogue error like any other.
    EXPECT_THROW(Line.Require(4), TCatalogueError);
    EXPECT_THROW(Line.Integer(5), TCatalogueError);
}

// Find gives the path as it is spelt on disk, whatever case and slashes the name uses.
TEST(CatalogueFolder, NamesUseBackslashesMatchAnyCaseAndStayInside) {
    test::TCatalogueTree Tree;
    test::TCatalogueTree::Write(Tree.Picture("pin/Star.png"), "x");
    test::TCatalogueTree::Write(Tree.Root / "StoredImages" / "outside.png", "x");
    const TCatalogueFolder Pictures = Tree.Folders().Pictures;
    EXPECT_EQ(Pictures.Find("pin\\Star.png"), Tree.Picture("pin/Star.png"));
    EXPECT_EQ(Pictures.Find("Pin\\star.PNG"), Tree.Picture("pin/Star.png"));
    EXPECT_EQ(Pictures.Find("PIN/STAR.png"), Tree.Picture("pin/Star.png"));
    // Absolute names are refused as well as those that climb out. An empty name, a folder and a
    // missing file also give no value, so the caller cannot tell these cases apart.
    for (const char* Outside : {"..\\outside.png", "pin\\..\\..\\outside.png", "\\etc\\passwd", "/etc/passwd",
                                "", "pin\\", "pin\\missing.png"})
        EXPECT_EQ(Pictures.Find(Outside), std::nullopt) << Outside;
    try {
        // Where Find just gives no value, Replace throws, so that a save is not lost in silence.
        Pictures.Replace("..\\outside.png", "new");
        FAIL();
    } catch (const TCatalogueError& Error) {
        EXPECT_EQ(Error.Problem, TCatalogueProblem::OutsideFolder);
    }
    EXPECT_EQ(test::ReadBytes(Tree.Root / "StoredImages" / "outside.png"), "x");
}

TEST(CatalogueFolder, TheUsersCopyComesFirstAndIsWhatIsRewritten) {
    // A data folder of the program: the shipped copy beside the program, the user's in the
    // (fresh) per-user folder.
    const std::filesystem::path Folder = "CatalogueFolderTest";
    const TCatalogueFolder Config = TCatalogueFolder::Data(Folder);
    const std::filesystem::path Shipped = programFolder() / Folder / "Sizes.csv";
    test::TCatalogueTree::Write(Shipped, "shipped\r\n");
    // This holds only while the user has no copy yet, as that one would be read first.
    EXPECT_EQ(Config.ReadText("SIZES.csv")->Lines, std::vector<std::string>{"shipped"});
    // The user's copy takes the spelling of the shipped file, not that of the name passed in.
    Config.Replace("sizes.CSV", "mine\r\n");
    EXPECT_EQ(test::ReadBytes(Shipped), "shipped\r\n");
    EXPECT_EQ(test::ReadBytes(userDataFolder() / Folder / "Sizes.csv"), "mine\r\n");
    EXPECT_EQ(Config.ReadText("sizes.csv")->Lines, std::vector<std::string>{"mine"});
    // The shipped copy lies beside the program itself and would stay there after the test.
    std::filesystem::remove_all(programFolder() / Folder);
}

} // namespace
} // namespace tessel
