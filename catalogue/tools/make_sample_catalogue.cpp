// Writes the sample garment catalogue the program ships with into a program folder:
// the uniform and gown catalogue files and the print sizes under "Config", their pictures
// under "StoredImages/Uniform". Every picture is drawn here (fixed seeds for the cloth's
// grain); every name is made up.
//
//     make_sample_catalogue PROGRAM_FOLDER
#include "catalogue/CatalogueText.h"
#include "catalogue/FacultyColour.h"
#include "catalogue/GarmentPlacement.h"
#include "catalogue/SizeList.h"
#include "imaging/common.h"
#include "platform/FileIO.h"
#include "platform/Random.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tessel;

// Roots that main sets before it calls a writer: Save joins picture paths onto PictureFolder, and
// the text writers build their file names from ConfigFolder. The writers draw pictures and then
// name those pictures, with their positions, in text files, so a file name or coordinate changed
// on one side must change on the other. WriteSizes, WriteUniforms and WriteGowns read none of each
// other's files and can run in any order, but each needs both roots filled in first.
fs::path ConfigFolder, PictureFolder;

// The parent folder is created first, so callers can name files in folders that do not exist yet,
// such as "Config/AcadGrown". The text must be a Unicode encoding because the names shown to the
// user are Thai.
void WriteLines(const fs::path& File, const std::vector<std::string>& Lines) {
    fs::create_directories(File.parent_path());
    writeFileAtomically(File, EncodeTextFile(Lines, TTextEncoding::Utf8));
}

// A line of fields separated by commas, as the uniform files hold them.
std::string Joined(const std::vector<std::string>& Fields) {
    std::string Line;
    // The comma is added whenever Line already holds text, so the first field must not be empty or
    // the following ones would move up a column. Fields go in as they are, without quoting; the
    // gown files use WriteCommaText instead.
    for (const std::string& Field : Fields)
        Line += (Line.empty() ? "" : ",") + Field;
    return Line;
}

// Coordinates are written as whole pixels, rounded to the nearest with halves going away from
// zero: 2.5 gives "3" and -2.5 gives "-3".
std::string Number(double Value) {
    return std::to_string(int(std::lround(Value)));
}

QImage NewPicture(int Width, int Height) {
    // Premultiplied storage is what AddGrain counts on: there a colour channel is never larger
    // than its pixel's alpha.
    QImage Picture(Width, Height, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size alone holds undefined pixels, so it has to be cleared before
    // anything is drawn over it.
    Picture.fill(Qt::transparent);
    return Picture;
}

// A transparent Width × Height picture drawn by Draw with smooth edges.
template <class F> QImage Painted(int Width, int Height, F&& Draw) {
    QImage Picture = NewPicture(Width, Height);
    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing);
    Draw(P);
    return Picture;
}

// Callers list each corner once; closing the subpath draws the last edge back to the first point.
QPainterPath Polygon(std::initializer_list<QPointF> Points) {
    QPainterPath Path;
    Path.addPolygon(QPolygonF(Points));
    Path.closeSubpath();
    return Path;
}

// The cloth's weave: a fine diagonal twill, with a few flecks placed from Seed.
void AddGrain(QImage& Picture, uint64_t Seed, int Strength) {
    // The generator starts afresh from Seed for each picture, so the same outline and seed give
    // the same flecks. One number is drawn for each pixel that is not fully transparent, so a
    // change to the outline also moves the flecks after it.
    TRandom Random(Seed);
    for (int y = 0; y < Picture.height(); ++y) {
        auto* Row = reinterpret_cast<QRgb*>(Picture.scanLine(y));
        for (int x = 0; x < Picture.width(); ++x) {
            const int Alpha = qAlpha(Row[x]);
            if (Alpha == 0) continue;
            // Pixels on one diagonal share x + y, so three diagonals are lightened and the next
            // three darkened, over and over.
            int Shift = (x + y) % 6 < 3 ? Strength : -Strength;
            // About one pixel in 97 gets three times the shift, in the same direction: with
            // Strength 3 the ordinary pixels move by 3 and the flecks by 9.
            if (Random.nextInt(97) == 0) Shift *= 3;
            // The shift is scaled by alpha because the channels are premultiplied, and the upper
            // limit is Alpha rather than 255 for the same reason. At alpha 128 a fleck of 9
            // becomes 9 * 128 / 255 = 4, so soft edges get a weaker grain and stay valid pixels.
            const auto Channel = [&](int V) { return std::clamp(V + Shift * Alpha / 255, 0, Alpha); };
            Row[x] = qRgba(Channel(qRed(Row[x])), Channel(qGreen(Row[x])), Channel(qBlue(Row[x])), Alpha);
        }
    }
}

// Relative may contain subfolders such as "pin" or "band"; they are created here, so the drawing
// functions need not prepare any.
void Save(const QImage& Picture, const fs::path& Relative) {
    const fs::path File = PictureFolder / Relative;
    fs::create_directories(File.parent_path());
    // QImage::save reports failure only by returning false. It is turned into an exception so that
    // main stops and returns 1 instead of going on with a picture missing.
    if (!Picture.convertToFormat(QImage::Format_ARGB32).save(QString::fromStdString(File.string()), "PNG"))
        throw std::runtime_error("Cannot write " + File.string());
}

QColor Shaded(const QColor& Colour, double Factor) {
    return QColor(std::clamp(int(Colour.red() * Factor), 0, 255),
                  std::clamp(int(Colour.green() * Factor), 0, 255),
                  std::clamp(int(Colour.blue() * Factor), 0, 255), Colour.alpha());
}

const QColor kGold(212, 175, 55);
const QColor kSilver(196, 200, 206);
const QColor kNavy(24, 34, 74);

QPainterPath Star(QPointF Centre, double Outer, double Inner) {
    QPainterPath Path;
    for (int k = 0; k < 10; ++k) {
        // Ten corners lie 36 degrees apart, starting at -90 degrees, which is straight up because
        // y grows downward. Even corners use Outer and odd ones Inner, which gives five points.
        const double Angle = -M_PI / 2 + k * M_PI / 5;
        const double Radius = k % 2 ? Inner : Outer;
        const QPointF P(Centre.x() + Radius * std::cos(Angle), Centre.y() + Radius * std::sin(Angle));
        // The first corner has to be a moveTo; a lineTo on an empty path would start from (0, 0)
        // and draw a stray edge.
        k == 0 ? Path.moveTo(P) : Path.lineTo(P);
    }
    Path.closeSubpath();
    return Path;
}

// ---- uniforms ----

// Where a uniform picture's garment lies: the reference lines of its sex and row.
struct TFigure {
    bool Male;
    int Width, Height = 2600;
    TGarmentReference Lines;
    int Neck; // half the neck opening
};

TFigure Figure(bool Male, int Row) {
    // The result is dereferenced without a test, so Row must be one that UniformReference has
    // lines for; the callers here pass 0 to 2.
    const TGarmentReference Lines = *UniformReference(Male, Row);
    return {Male, Lines.Width, 2600, Lines, Male ? 215 : 200};
}

// The jacket's outline: shoulders sloping from the neck to the arms, straight sides.
QPainterPath JacketOutline(const TFigure& F) {
    const double L = F.Lines.Left, C = F.Lines.Centre, R = F.Lines.Right, H = F.Height;
    QPainterPath Path;
    // The path runs from the left of the neck through the opening to the right shoulder, down the
    // right side, along the hem and up the left side. Points come in pairs at equal distances from
    // L and R, so both halves match when Centre lies midway between them.
    Path.moveTo(C - F.Neck, 40);
    Path.cubicTo(C - F.Neck, 200, C - 60, 300, C, 300); // the neck opening
    Path.cubicTo(C + 60, 300, C + F.Neck, 200, C + F.Neck, 40);
    // The shoulder line goes from (C + Neck, 40) to (R - 140, 320). WriteOrganisationFiles uses
    // the same 40, 140 and 320 to find the middle of the shoulder, so the boards leave the
    // shoulder if these numbers change only here.
    Path.lineTo(R - 140, 320);
    Path.quadTo(R - 10, 380, R, 620);
    Path.lineTo(R - 30, H);
    Path.lineTo(L + 30, H);
    Path.lineTo(L, 620);
    Path.quadTo(L + 10, 380, L + 140, 320);
    // Closing the path draws the left shoulder line, from (L + 140, 320) back to (C - Neck, 40).
    Path.closeSubpath();
    return Path;
}

// Paints from back to front: cloth, seams, neck, pockets, buttons. Row picks the cut: 1 has open
// lapels, 0 and 2 have a stand collar, and 2 also has chest pockets. The order of UniformNames in
// WriteUniforms must match these cuts.
void DrawUniform(const TFigure& F, int Row, const QColor& Cloth, const fs::path& Name, uint64_t Seed) {
    QImage Picture = NewPicture(F.Width, F.Height);
    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing);
    const double L = F.Lines.Left, C = F.Lines.Centre, R = F.Lines.Right, H = F.Height;
    QLinearGradient Light(0, 0, 0, H);
    Light.setColorAt(0, Shaded(Cloth, 1.04));
    Light.setColorAt(1, Shaded(Cloth, 0.9));
    P.fillPath(JacketOutline(F), Light);
    const QPen Seam(Shaded(Cloth, 0.78), 6);
    P.setPen(Seam);
    P.drawLine(QPointF(L + 330, 360), QPointF(L + 360, H)); // sleeve seams
    P.drawLine(QPointF(R - 330, 360), QPointF(R - 360, H));
    P.drawLine(QPointF(C, 300), QPointF(C, H)); // the front opening
    if (Row == 1) {
        // Open lapels over a white shirt.
        P.fillPath(Polygon({{C - F.Neck + 40, 60}, {C, 900}, {C + F.Neck - 40, 60}}), QColor(250, 250, 250));
        // Side mirrors each lapel about the centre line. The lapels come after the shirt so that
        // they cover its slanting edges, and they meet at y 920, just below the shirt's point at
        // 900.
        for (const int Side : {-1, 1})
            P.fillPath(Polygon({{C + Side * (F.Neck - 30), 40}, {C + Side * (F.Neck + 190), 330}, {C, 920}}),
                       Shaded(Cloth, 0.88));
    } else {
        // A stand collar round the neck.
        P.setPen(QPen(Shaded(Cloth, 0.82), 70, Qt::SolidLine, Qt::RoundCap));
        // With no brush drawPath only strokes the curve, and the 70 pixel wide pen itself forms
        // the collar.
        P.setBrush(Qt::NoBrush);
        QPainterPath Collar;
        Collar.moveTo(C - F.Neck - 20, 60);
        Collar.cubicTo(C - F.Neck - 20, 230, C - 70, 340, C, 340);
        Collar.cubicTo(C + 70, 340, C + F.Neck + 20, 230, C + F.Neck + 20, 60);
        P.drawPath(Collar);
    }
    if (Row == 2)
        for (const int Side : {-1, 1}) { // chest pockets with flaps
            // Each pocket is 340 wide and centred 520 from the middle: the left one spans C - 690
            // to C - 350, the right one C + 350 to C + 690.
            const QRectF Pocket(C + Side * 520 - 170, 930, 340, 330);
            P.setPen(Seam);
            P.setBrush(Shaded(Cloth, 0.95));
            P.drawRect(Pocket);
            P.setBrush(Shaded(Cloth, 0.86));
            // The flap is drawn after its pocket to cover the top edge. It sticks out 10 pixels on
            // both sides and runs from y 910 to 1020.
            P.drawRect(QRectF(Pocket.left() - 10, Pocket.top() - 20, Pocket.width() + 20, 110));
        }
    P.setPen(QPen(Shaded(kGold, 0.7), 4));
    P.setBrush(kGold);
    // Button centres fall at y 520, 850, 1180, 1510 and 1840, on top of all that was painted
    // before.
    for (int k = 0; k < 5; ++k)
        P.drawEllipse(QPointF(C, 520 + 330 * k), 34, 34);
    // The painter has to be finished before AddGrain writes to the picture's pixels directly.
    P.end();
    AddGrain(Picture, Seed, 3);
    Save(Picture, Name);
}

// A badge: a gold disc with a ring and a star.
void DrawEmblem(const fs::path& Name) {
    Save(Painted(130, 130,
                 [](QPainter& P) {
                     P.setPen(QPen(Shaded(kGold, 0.65), 8));
                     P.setBrush(kGold);
                     P.drawEllipse(QPointF(65, 65), 58, 58);
                     // The star's centre lies 2 pixels below the disc's because a five-pointed
                     // star reaches 40 up but only about 32 down, and would otherwise look too
                     // high.
                     P.fillPath(Star(QPointF(65, 67), 40, 17), Shaded(kGold, 0.6));
                 }),
         Name);
}

// The diamond is the same on both sides, so one picture serves for the left and the right of the
// collar.
void DrawCollarPin(const fs::path& Name, const QColor& Colour) {
    Save(Painted(80, 80,
                 [&](QPainter& P) {
                     P.fillPath(Polygon({{40, 4}, {76, 40}, {40, 76}, {4, 40}}), Colour);
                     P.fillPath(Star(QPointF(40, 41), 20, 8), Shaded(Colour, 0.6));
                 }),
         Name);
}

void DrawNamePlate(const fs::path& Name) {
    Save(Painted(300, 70,
                 [](QPainter& P) {
                     P.setPen(QPen(kSilver, 4));
                     P.setBrush(QColor(20, 20, 24));
                     P.drawRoundedRect(QRectF(3, 3, 294, 64), 10, 10);
                     P.fillRect(QRectF(40, 30, 220, 10), kSilver);
                 }),
         Name);
}

// A shoulder board turned to follow the shoulder's slope; Stripes gold bars across it.
void DrawShoulderBoard(const fs::path& Name, int Stripes, double Degrees) {
    Save(Painted(420, 260,
                 [&](QPainter& P) {
                     // Moving the origin to the picture's middle before rotating makes the board
                     // turn about its own centre; in the other order it would swing out of place.
                     P.translate(210, 130);
                     // Positive angles turn clockwise on screen. At 17 degrees either way the 360
                     // by 100 board reaches at most about 187 pixels sideways and 101 up or down
                     // from the centre, which fits the 420 by 260 picture.
                     P.rotate(Degrees);
                     P.setPen(QPen(Shaded(kNavy, 0.6), 5));
                     P.setBrush(kNavy);
                     P.drawRoundedRect(QRectF(-180, -50, 360, 100), 40, 40);
                     for (int k = 0; k < Stripes; ++k)
                         P.fillRect(QRectF(-120 + 40 * k, -46, 18, 92), kGold);
                     P.fillPath(Star(QPointF(110, 0), 28, 11), kGold);
                 }),
         Name);
}

// A ribbon bar of three rows of four ribbons, each striped in one of Colours.
void DrawRibbons(QPainter& P, double Scale, const std::vector<QColor>& Colours) {
    const QColor White(250, 250, 250);
    for (int Row = 0; Row < 3; ++Row)
        for (int Column = 0; Column < 4; ++Column) {
            // Columns step by 126 for ribbons 120 wide and rows by 44 for ribbons 40 high, leaving
            // gaps of 6 and 4. The last ribbon ends at (508, 138), inside the 524 by 152 picture.
            const QRectF Ribbon((10 + Column * 126) * Scale, (10 + Row * 44) * Scale, 120 * Scale,
                                40 * Scale);
            // Colours wrap round and must not be empty. With the four colours of each set here the
            // index comes down to Column, so all three rows repeat the same sequence.
            const QColor& Colour = Colours[size_t(Row * 4 + Column) % Colours.size()];
            P.fillRect(Ribbon, Colour);
            P.fillRect(QRectF(Ribbon.center().x() - 12 * Scale, Ribbon.top(), 24 * Scale, Ribbon.height()),
                       Shaded(Colour, 0.55));
            P.fillRect(QRectF(Ribbon.left(), Ribbon.top(), 8 * Scale, Ribbon.height()), White);
            P.fillRect(QRectF(Ribbon.right() - 8 * Scale, Ribbon.top(), 8 * Scale, Ribbon.height()), White);
        }
}

void DrawMedal(QPainter& P, QPointF Centre, double Scale, const QColor& Colour) {
    P.setPen(QPen(Shaded(Colour, 0.6), 3 * Scale));
    P.setBrush(Colour);
    P.drawEllipse(Centre, 32 * Scale, 32 * Scale);
    P.fillPath(Star(Centre, 22 * Scale, 9 * Scale), Shaded(Colour, 0.55));
}

// Medal centres within the full-size ribbon picture. They place the medals in the previews and are
// also written to the band files, so both move together when changed here.
const QPointF kMedal1(130, 75), kMedal2(390, 75);

void DrawBandPieces() {
    const std::vector<std::vector<QColor>> Sets = {
        {QColor(200, 30, 40), QColor(250, 210, 40), QColor(30, 60, 160), QColor(20, 130, 60)},
        {QColor(120, 40, 140), QColor(240, 120, 30), QColor(40, 150, 200), QColor(180, 20, 60)},
    };
    for (size_t Set = 0; Set < Sets.size(); ++Set) {
        const std::vector<QColor>& Colours = Sets[Set];
        // File names count sets from 1. This local hides the function Number inside the loop.
        // WriteOrganisationFiles builds the same names for sets 1 and 2, so a further set must be
        // added to its loop as well.
        const std::string Number = std::to_string(Set + 1);
        Save(Painted(524, 152, [&](QPainter& P) { DrawRibbons(P, 1, Colours); }),
             "band/ribbons-" + Number + ".png");
        // The previews: the base with its two medals at half size, the second of silver or gold.
        for (const bool Silver : {false, true})
            Save(Painted(262, 76,
                         [&](QPainter& P) {
                             // Everything is halved for the 262 by 76 preview, centres included:
                             // the first medal goes from (130, 75) to (65, 37.5). Preview "a"
                             // belongs to the band row with two gold medals, "b" to the one whose
                             // second medal is silver.
                             DrawRibbons(P, 0.5, Colours);
                             DrawMedal(P, kMedal1 * 0.5, 0.5, kGold);
                             DrawMedal(P, kMedal2 * 0.5, 0.5, Silver ? kSilver : kGold);
                         }),
                 "band/preview-" + Number + (Silver ? "b.png" : "a.png"));
    }
    for (const auto& [Name, Colour] :
         {std::pair{"medal-gold.png", kGold}, std::pair{"medal-silver.png", kSilver}})
        Save(Painted(70, 70, [&](QPainter& P) { DrawMedal(P, QPointF(35, 35), 1, Colour); }),
             fs::path("band") / Name);
}

// The star is a picture of its own because the signs file adds it to the shield in one row and
// leaves it out in another.
void DrawSigns() {
    Save(Painted(110, 110,
                 [](QPainter& P) {
                     P.setPen(QPen(QColor(250, 250, 250), 8));
                     P.setBrush(QColor(30, 120, 60));
                     P.drawEllipse(QPointF(55, 55), 48, 48);
                 }),
         "pin/sign-local.png");
    Save(Painted(110, 110,
                 [](QPainter& P) {
                     QPainterPath Shield;
                     Shield.moveTo(8, 8);
                     Shield.lineTo(102, 8);
                     Shield.lineTo(102, 60);
                     Shield.quadTo(102, 95, 55, 104);
                     Shield.quadTo(8, 95, 8, 60);
                     Shield.closeSubpath();
                     P.fillPath(Shield, QColor(30, 70, 170));
                     P.setPen(QPen(kGold, 5));
                     P.drawPath(Shield);
                 }),
         "pin/sign-city.png");
    Save(Painted(60, 60, [](QPainter& P) { P.fillPath(Star(QPointF(30, 31), 28, 11), kGold); }),
         "pin/sign-star.png");
}

// The organisation, level, band and extra-sign files of one sex, placed on its figure.
void WriteOrganisationFiles(const TFigure& F, const std::string& Sex) {
    // The files form a chain: an organisation row names the level, band list and sign files, and
    // each band list row names a band file. All names carry Sex, because the positions inside
    // depend on that sex's reference lines.
    const double L = F.Lines.Left, C = F.Lines.Centre;
    const std::string Levels = "levels-" + Sex + ".csv", BandList = "bandlist-" + Sex + ".csv";
    const std::string Signs = "signs-" + Sex + ".csv";
    WriteLines(
        ConfigFolder / ("org-" + Sex + ".csv"),
        {Joined({"กรมตัวอย่าง", Levels, BandList, "emblem.png", Number(C + 440), "545", "collar-gold.png",
                 Number(C - F.Neck - 150), "150", "collar-gold.png", Number(C + F.Neck + 70), "150", Signs}),
         Joined({"สำนักงานสมมุติ, ฝ่ายบริการ", Levels, BandList, "emblem.png", Number(C + 440), "545",
                 "nameplate.png", Number(C - 680), "880", "NONE", "0", "0", "none"})});
    // The plain organisation keeps the same columns as the full rows, with "none" for each picture
    // and 0 for its position, but still offers the same levels and bands.
    WriteLines(ConfigFolder / ("org-" + Sex + "-plain.csv"),
               {Joined({"ไม่ระบุหน่วยงาน", Levels, BandList, "none", "0", "0", "none", "0", "0", "none", "0",
                        "0", "none"})});
    // Shoulder boards centred on the middle of each shoulder line.
    const double ShoulderX = (C - F.Neck + L + 140) / 2, ShoulderY = (40 + 320) / 2.0;
    // Mirrors the left shoulder about the centre line: with a centre of 1300 and ShoulderX at 700,
    // the right one is at 1900.
    const double RightX = 2 * C - ShoulderX;
    // The board pictures are 420 by 260, so taking off 210 and 130 turns the shoulder's middle
    // into the picture's top left corner. ShoulderY is 180, which gives a top of 50.
    WriteLines(ConfigFolder / Levels,
               {Joined({"ระดับปฏิบัติการ", "board-1-left.png", Number(ShoulderX - 210), Number(ShoulderY - 130),
                        "board-1-right.png", Number(RightX - 210), Number(ShoulderY - 130), "0"}),
                Joined({"ระดับชำนาญการ", "board-2-left.png", Number(ShoulderX - 210), Number(ShoulderY - 130),
                        "board-2-right.png", Number(RightX - 210), Number(ShoulderY - 130), "1"})});
    WriteLines(ConfigFolder / BandList, {Joined({"แถบชุดที่หนึ่ง", "bands-1-" + Sex + ".csv"}),
                                         Joined({"แถบชุดที่สอง", "bands-2-" + Sex + ".csv"})});
    const std::string BaseX = Number(C + 220), BaseY = "700";
    for (const int Set : {1, 2}) {
        const std::string Base = "ribbons-" + std::to_string(Set) + ".png";
        const std::string Preview = "preview-" + std::to_string(Set);
        WriteLines(
            ConfigFolder / ("bands-" + std::to_string(Set) + "-" + Sex + ".csv"),
            {Joined({"ชั้นต้น", Base, BaseX, BaseY, "medal-gold.png", Number(kMedal1.x()), Number(kMedal1.y()),
                     "medal-gold.png", Number(kMedal2.x()), Number(kMedal2.y()), Preview + "a.png"}),
             Joined({"ชั้นสูง", Base, BaseX, BaseY, "medal-gold.png", Number(kMedal1.x()), Number(kMedal1.y()),
                     "medal-silver.png", Number(kMedal2.x()), Number(kMedal2.y()), Preview + "b.png"})});
    }
    // As top left corners these centre the 110 wide shield and the 60 wide star on the same line,
    // C - 585. The star's top at 680 clears the shield's bottom at 670.
    const std::string SignX = Number(C - 640), SignY = "560";
    WriteLines(ConfigFolder / Signs,
               {Joined({"อบต.", "sign-local.png", SignX, SignY}),
                Joined({"เทศบาล", "sign-city.png", SignX, SignY, "sign-star.png", Number(C - 615), "680"}),
                Joined({"กทม.", "sign-city.png", SignX, SignY})});
}

void WriteUniforms() {
    struct TType {
        std::string Name, Key;
        QColor Cloth;
    };
    const TType Types[] = {{"ชุดปกติขาว", "white", QColor(238, 238, 232)},
                           {"ชุดกากี", "khaki", QColor(146, 122, 78)}};
    // Indexed by Row, so the order must follow the cuts that DrawUniform paints.
    const char* UniformNames[] = {"คอปิด", "คอเปิด", "คอปิด กระเป๋าอก"};
    std::vector<std::string> Main;
    std::vector<std::string> Unofficial;
    // Counts up by one for each uniform picture, 1 to 12 in all. A type or row inserted before
    // others shifts the later seeds and so changes their grain; one added at the end leaves the
    // existing pictures alone.
    uint64_t Seed = 1;
    for (const TType& Type : Types) {
        std::string Files[2][2]; // [unofficial][male]
        for (const bool Male : {true, false}) {
            const std::string Sex = Male ? "male" : "female";
            std::vector<std::string> Official, Plain;
            for (int Row = 0; Row < 3; ++Row) {
                const std::string Picture = Type.Key + "-" + Sex + "-" + std::to_string(Row) + ".png";
                DrawUniform(Figure(Male, Row), Row, Type.Cloth, Picture, Seed++);
                // The official and the plain list share the same pictures and differ only in the
                // organisation file they point to.
                Official.push_back(Joined({UniformNames[Row], Picture, "org-" + Sex + ".csv"}));
                Plain.push_back(Joined({UniformNames[Row], Picture, "org-" + Sex + "-plain.csv"}));
            }
            Files[0][Male] = "uniforms-" + Type.Key + "-" + Sex + ".csv";
            Files[1][Male] = "uniforms-" + Type.Key + "-" + Sex + "-x.csv";
            WriteLines(ConfigFolder / Files[0][Male], Official);
            WriteLines(ConfigFolder / Files[1][Male], Plain);
        }
        // The male file comes before the female one. A bool serves as the index, so [1] is male
        // and [0] female.
        Main.push_back(Joined({Type.Name, Files[0][1], Files[0][0]}));
        Unofficial.push_back(Joined({Type.Name + " (นอกราชการ)", Files[1][1], Files[1][0]}));
    }
    // The unofficial entries are collected apart so that they follow all the official ones: white,
    // khaki, then both again as unofficial.
    Main.insert(Main.end(), Unofficial.begin(), Unofficial.end());
    WriteLines(ConfigFolder / "Main.csv", Main);
    // One organisation file serves all three cuts of a sex, so its positions are worked out once,
    // from the lines of row 0.
    for (const bool Male : {true, false})
        WriteOrganisationFiles(Figure(Male, 0), Male ? "male" : "female");
    DrawEmblem("pin/emblem.png");
    DrawCollarPin("pin/collar-gold.png", kGold);
    DrawNamePlate("pin/nameplate.png");
    // The stripe counts are part of the file names, and the two level rows refer to boards 1 and 2
    // by those names.
    for (const int Stripes : {1, 2}) {
        const std::string Prefix = "shoulder/board-" + std::to_string(Stripes);
        DrawShoulderBoard(Prefix + "-left.png", Stripes, -17); // outer ends lower
        DrawShoulderBoard(Prefix + "-right.png", Stripes, 17);
    }
    DrawBandPieces();
    DrawSigns();
}

// ---- gowns ----

constexpr int kGownWidth = 2600, kGownHeight = 2900;
const TGarmentReference kGownLines{100, 1300, 2500, 2600};
// The colour the faculty hood is drawn in, on the 0..240 scale, and its place.
constexpr int kHoodHue = 160, kHoodSat = 120, kHoodLight = 120;
// The hood picture is 1520 wide, so taking half of it, 760, from the gown's middle at 1300 puts
// the hood between 540 and 2060.
constexpr int kHoodLeft = 1300 - 760, kHoodTop = 0;

QColor HoodColour(double LightShift) {
    uint8_t R, G, B;
    // HSLToByteRGB is given fractions, hence the division by 240. LightShift is on that same
    // scale: the hood's lightness of 0.5 becomes 0.54 with a shift of 0.04 and 0.44 with -0.06.
    HSLToByteRGB(kHoodHue / 240.0, kHoodSat / 240.0, kHoodLight / 240.0 + LightShift, R, G, B);
    return QColor(R, G, B);
}

// The hood: a band round the neck falling over both shoulders, with folds.
QPainterPath HoodShape(double Scale) {
    // The outer curve runs left to right and the inner one back again, so the fill is a band and
    // not a solid bowl. At scale 1 the curves pass the middle at y 475 and 325, making the band
    // 150 deep there. All coordinates carry Scale, so the small sample has exactly the same shape.
    QPainterPath Band;
    Band.moveTo(20 * Scale, 40 * Scale);
    Band.cubicTo(120 * Scale, 620 * Scale, 1400 * Scale, 620 * Scale, 1500 * Scale, 40 * Scale);
    Band.lineTo(1370 * Scale, 40 * Scale);
    Band.cubicTo(1270 * Scale, 420 * Scale, 250 * Scale, 420 * Scale, 150 * Scale, 40 * Scale);
    Band.closeSubpath();
    return Band;
}

void PaintHood(QPainter& P, double Scale) {
    QLinearGradient Folds(0, 0, 1520 * Scale, 0);
    // Nine evenly spaced stops alternate between light (even) and dark (odd), which gives four
    // dark folds with a light edge at both ends.
    for (int k = 0; k <= 8; ++k)
        Folds.setColorAt(k / 8.0, HoodColour(k % 2 ? -0.06 : 0.04));
    P.fillPath(HoodShape(Scale), Folds);
}

// Both gowns share one outline, so a single set of reference lines fits them. Master only adds a
// second sleeve band at y 1810, below the one at 1700.
void DrawGown(const fs::path& Name, bool Master, uint64_t Seed) {
    QImage Picture = NewPicture(kGownWidth, kGownHeight);
    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing);
    const double L = kGownLines.Left, C = kGownLines.Centre, R = kGownLines.Right;
    QPainterPath Robe;
    Robe.moveTo(C - 230, 40);
    Robe.cubicTo(C - 230, 200, C - 70, 330, C, 330);
    Robe.cubicTo(C + 70, 330, C + 230, 200, C + 230, 40);
    Robe.lineTo(R - 160, 330);
    Robe.quadTo(R, 420, R, 700);
    // The hem flares 60 pixels past the reference lines, to x 2560 and 40, which still lies inside
    // the 2600 wide picture.
    Robe.lineTo(R + 60, kGownHeight);
    Robe.lineTo(L - 60, kGownHeight);
    Robe.lineTo(L, 700);
    Robe.quadTo(L, 420, L + 160, 330);
    Robe.closeSubpath();
    P.fillPath(Robe, QColor(28, 28, 34));
    // The white shirt in the opening, then the sleeves' bands.
    P.fillPath(Polygon({{C - 200, 60}, {C, 760}, {C + 200, 60}}), QColor(245, 245, 245));
    P.setPen(QPen(QColor(18, 18, 22), 8));
    P.drawLine(QPointF(C, 760), QPointF(C, kGownHeight));
    for (int Band = 0; Band < (Master ? 2 : 1); ++Band)
        for (const double X : {L + 120, R - 440})
            P.fillRect(QRectF(X, 1700 + Band * 110, 320, 60), QColor(60, 60, 70));
    P.end();
    AddGrain(Picture, Seed, 2);
    Save(Picture, fs::path("AcadGrown") / Name);
}

void DrawGownParts() {
    // The hood gets no grain, so its colours stay those of HoodColour, the same base values from
    // which the faculty rows are computed.
    Save(Painted(1520, 560, [](QPainter& P) { PaintHood(P, 1); }), "AcadGrown/hood.png");
    // A gold edge down the front, drawn as it stays.
    QImage Trim = NewPicture(40, 1900);
    Trim.fill(kGold);
    Save(Trim, "AcadGrown/trim.png");
    // The sample of the add-faculty dialog: the hood on grey, and its mask.
    QImage Sample(160, 80, QImage::Format_ARGB32_Premultiplied);
    Sample.fill(QColor(210, 210, 210));
    QImage Mask(160, 80, QImage::Format_ARGB32_Premultiplied);
    Mask.fill(Qt::black);
    {
        // The block ends both painters before the pictures are saved.
        QPainter P(&Sample);
        P.setRenderHint(QPainter::Antialiasing);
        P.translate(4, 4);
        PaintHood(P, 0.1);
        QPainter M(&Mask);
        M.setRenderHint(QPainter::Antialiasing);
        M.translate(4, 4);
        // The mask repeats the offset and scale used for the sample, so white lies exactly over
        // the hood and black over the grey. At 0.1 the hood's 1520 pixels become 152, which fits
        // the 160 wide sample with its margin of 4.
        M.fillPath(HoodShape(0.1), Qt::white);
    }
    Save(Sample, "AcadGrown/sample.png");
    Save(Mask, "AcadGrown/sample-mask.png");
}

// A faculty of the hood's colour shift toward the palette's colour Swatch.
std::vector<std::string> Faculty(const std::string& Name, int Code, const TFacultyColourParams& Params) {
    // The order of these fields is the column order of the faculties files, so none may be left
    // out or moved. Left of Centre by 20 is half the trim's width of 40, which centres it on the
    // gown's front.
    return {Name,
            std::to_string(Code),
            "hood.png",
            std::to_string(kHoodLeft),
            std::to_string(kHoodTop),
            std::to_string(Params.Hue),
            std::to_string(Params.Sat),
            std::to_string(Params.Light),
            "trim.png",
            std::to_string(kGownLines.Centre - 20),
            "820",
            "0",
            "0",
            "0"};
}

std::vector<std::string> FacultyOfSwatch(const std::string& Name, int Code, int Swatch) {
    // Swatch indexes the palette without a range check, so it must be an existing entry.
    const TFacultySwatch& S = kFacultySwatches[size_t(Swatch)];
    const std::string Shown = Name + " (" + std::string(S.Name) + ")";
    // The shift is measured from the very constants the hood is painted with; if the hood were
    // drawn in another colour without changing them, the computed faculties would no longer match
    // their swatches.
    return Faculty(Shown, Code,
                   ComputeColourParams(kHueSatShift, S.R, S.G, S.B, kHoodHue, kHoodSat, kHoodLight));
}

void WriteGowns() {
    const fs::path Folder = ConfigFolder / "AcadGrown";
    // Name is taken relative to the gown folder, and each inner list becomes one line of the file.
    const auto Write = [&](const char* Name, const std::vector<std::vector<std::string>>& Rows) {
        std::vector<std::string> Lines;
        for (const auto& Row : Rows)
            Lines.push_back(WriteCommaText(Row));
        WriteLines(Folder / Name, Lines);
    };
    // Each file names the next: main list, style, universities, degrees, faculties. The male and
    // female styles lead to the same universities file, so everything from there on is shared.
    Write("GrownMain.csv", {{"ครุยตัวอย่าง", "style-male.csv", "style-female.csv", "0"}});
    Write("style-male.csv", {{"แบบมาตรฐาน", "universities.csv"}});
    Write("style-female.csv", {{"แบบมาตรฐาน", "universities.csv"}});
    Write("universities.csv", {{"มหาวิทยาลัยตัวอย่าง", "degrees-a.csv"}, {"สถาบันสมมุติ แห่งที่สอง", "degrees-b.csv"}});
    const auto Degree = [&](const std::string& Name, const std::string& Faculties, const std::string& Gown) {
        // Both gowns are drawn on kGownLines, so each degree row repeats the same lines and the
        // same sample and mask.
        return std::vector<std::string>{Name,
                                        Faculties,
                                        Gown,
                                        std::to_string(kGownLines.Left),
                                        std::to_string(kGownLines.Centre),
                                        std::to_string(kGownLines.Right),
                                        std::to_string(kGownLines.Width),
                                        "sample.png",
                                        "sample-mask.png"};
    };
    // The two degrees of a university share its faculties file and differ only in name and gown
    // picture.
    Write("degrees-a.csv", {Degree("บัณฑิต", "faculties-a.csv", "gown-bachelor.png"),
                            Degree("มหาบัณฑิต", "faculties-a.csv", "gown-master.png")});
    Write("degrees-b.csv", {Degree("บัณฑิต", "faculties-b.csv", "gown-bachelor.png"),
                            Degree("มหาบัณฑิต", "faculties-b.csv", "gown-master.png")});
    // The template (kind 1, the shift) holds the hood's own colour; the first faculty is fixed.
    const std::vector<std::string> Template = Faculty("แม่แบบ", 11, {kHoodHue, kHoodSat, kHoodLight});
    Write("faculties-a.csv", {Template, FacultyOfSwatch("ครุศาสตร์", 10, 14),
                              FacultyOfSwatch("วิทยาศาสตร์", 11, 39), FacultyOfSwatch("นิเทศศาสตร์", 11, 23)});
    Write("faculties-b.csv",
          {Template, FacultyOfSwatch("วิศวกรรมศาสตร์", 10, 24), FacultyOfSwatch("สถาปัตยกรรมศาสตร์", 11, 38),
           FacultyOfSwatch("บริหารธุรกิจ", 11, 18)});
    DrawGown("gown-bachelor.png", false, 101);
    DrawGown("gown-master.png", true, 102);
    DrawGownParts();
}

// ---- print sizes ----

void WriteSizes() {
    const std::pair<double, double> Inches[] = {{1, 1.5}, {1.5, 2}, {2, 2}, {2, 3},  {3, 4},  {3.5, 5},
                                                {4, 6},   {5, 7},   {6, 8}, {8, 10}, {10, 12}};
    std::vector<std::string> Lines;
    for (const auto& [W, H] : Inches) {
        // A stream prints 1.5 as "1.5" and 2 as "2", where std::to_string would give "1.500000"
        // and "2.000000" in the shown name.
        std::ostringstream Name;
        Name << W << " x " << H << " นิ้ว";
        const TSizeResult Size = ComputeCanvasSize({Name.str(), W, H, TSizeUnit::Inch, true, 150});
        // Name, resolution and pixel size are all read from the result, so the file holds what
        // ComputeCanvasSize settled on and not the input values.
        Lines.push_back(Joined({Size.Size.Name, std::to_string(Size.Size.Dpi),
                                std::to_string(Size.Size.Width), std::to_string(Size.Size.Height)}));
    }
    WriteLines(ConfigFolder / "sizelist.csv", Lines);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_sample_catalogue PROGRAM_FOLDER\n";
        // The exit code is 2 for a wrong call, 1 when writing fails and 0 on success, so a calling
        // script can tell them apart.
        return 2;
    }
    try {
        // Both roots must be set before the first writer runs; left empty, they would make the
        // files land relative to the current folder.
        ConfigFolder = fs::path(argv[1]) / "Config";
        PictureFolder = fs::path(argv[1]) / "StoredImages" / "Uniform";
        WriteSizes();
        WriteUniforms();
        WriteGowns();
    } catch (const std::exception& Failure) {
        // Failed folder creation and Save's own error both arrive here as std::exception. Files
        // written before the failure stay in place, and a new run writes them again.
        std::cerr << "make_sample_catalogue: " << Failure.what() << "\n";
        return 1;
    }
    return 0;
}
