/*
 * Runs ox_Job::cameraName() over fixed inputs and compares the display name it builds from a
 * shot's make, model and pixel size. One test walks a table in which each row is a complete call
 * with its expected result; the other closes in on the size at which the Hasselblad suffix
 * changes. The function is called on the class, without a job, so the rows do not depend on each
 * other or on their order.
 */
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include "ox_Job.h"

namespace {

struct NameCase
{
    const char* name;
    const char* make;
    const char* model;
    // Decides the suffix of the Hasselblad H4D and H5D rows: 6708 on the smaller side gives "-60",
    // 6132 gives "-50".
    QSize size;
    // The Canon 5D and ILCE-7RM2 rows appear with both values, so a pair differs in nothing but
    // this flag.
    bool keepLongNames;
    const char* expected;
};

// In the row with forbidden characters each one becomes its own underscore: the six after "Z" give
// six, and none are merged or dropped.
const NameCase kNames[] = {
    { "make joined, Nikon form", "NIKON CORPORATION", "NIKON D810", QSize(7360, 4912), false, "Nikon D810" },
    { "make not repeated, Mark III short", "Canon", "Canon EOS 5D Mark III", QSize(5760, 3840), false,
      "Canon EOS 5D Mk3" },
    { "make not repeated, Mark III kept", "Canon", "Canon EOS 5D Mark III", QSize(5760, 3840), true,
      "Canon EOS 5D Mark III" },
    { "EOS-1D Mark IV", "Canon", "EOS-1D Mark IV", QSize(4896, 3264), false, "CanonEOS1D Mk4" },
    { "EOS-1D Mark III", "Canon", "EOS-1D Mark III", QSize(3888, 2592), false, "CanonEOS1D MKIII" },
    { "EOS Mark II", "Canon", "Canon EOS 1Ds Mark II", QSize(4992, 3328), false, "Canon EOS 1Ds Mk2" },
    { "PowerShot", "Canon", "Canon PowerShot G1 X Mark II", QSize(4352, 3264), false, "Canon G1 X mkII" },
    { "Sony ILCE short", "SONY", "ILCE-7RM2", QSize(7952, 5304), false, "Sony A7RM2" },
    { "Sony ILCE kept", "SONY", "ILCE-7RM2", QSize(7952, 5304), true, "Sony ILCE-7RM2" },
    { "Sony ILCA short", "SONY", "ILCA-99M2", QSize(7952, 5304), false, "Sony A99M2" },
    { "Sony NEX short", "SONY", "NEX-7", QSize(6000, 4000), false, "Sony NEX7" },
    { "Hasselblad 60", "Hasselblad", "H4D", QSize(8956, 6708), false, "Hasselblad H4D-60" },
    { "Hasselblad 50", "Hasselblad", "H5D", QSize(8176, 6132), true, "Hasselblad H5D-50" },
    { "Hasselblad other model", "Hasselblad", "H6D", QSize(8176, 6132), false, "Hasselblad H6D" },
    { "Leaf AFi cut", "Leaf", "AFi-II 7 Something", QSize(7212, 5408), false, "Leaf AFi-II 7" },
    { "Leaf Aptus cut", "Leaf", "Aptus-II 10R Back", QSize(7212, 5408), false, "Leaf Aptus-II 10R" },
    { "slash and colon replaced", "Acme", "X/Y:Z*?\"<>|", QSize(10, 10), false, "Acme X_Y_Z______" },
    { "Sinar back", "Sinar eShutter/", "Sinarback 54", QSize(5440, 4080), false, "Sinarback 54" },
    { "Leica M240", "Leica Camera AG", "LEICA M (Typ 240)", QSize(5976, 3992), false, "Leica M240" },
    { "Fujifilm X100", "Fujifilm", "X100", QSize(4288, 2848), false, "Fujifilm FinePix X100" },
    { "model only", "", "Phase One IQ180", QSize(10328, 7760), false, "Phase One IQ180" },
    { "make only", "Ostrel", "", QSize(), false, "Ostrel" },
    { "empty", "", "", QSize(), false, "" },
};

TEST(CameraName, NormalisesMakeAndModel)
{
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ox_Job::cameraName(QString::fromUtf8(c.make), QString::fromUtf8(c.model), c.size, c.keepLongNames),
                  QString::fromUtf8(c.expected));
    }
}

// The size suffix is decided before anything is replaced, on the smaller side of the unreduced shot.
TEST(CameraName, HasselbladSizeUsesSmallerSide)
{
    // The two calls sit on either side of the limit, 6499 and 6500, and swap which of width and
    // height is the smaller side.
    EXPECT_EQ(ox_Job::cameraName(QStringLiteral("Hasselblad"), QStringLiteral("H4D"), QSize(6499, 9000), false),
              QStringLiteral("Hasselblad H4D-50"));
    EXPECT_EQ(ox_Job::cameraName(QStringLiteral("Hasselblad"), QStringLiteral("H4D"), QSize(9000, 6500), false),
              QStringLiteral("Hasselblad H4D-60"));
}

} // namespace
