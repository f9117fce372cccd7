// Camera names of a job: the normalised name from make, model and size, and
// the unique camera name.
#include "ox_Job.h"

#include <QRegularExpression>

namespace {

struct Replacement
{
    const char* from;
    const char* to;
};

// Makers' forms rewritten for every name.
const Replacement kMakerForms[] = {
    { "NIKON CORPORATION NIKON", "Nikon" },
    { "Leica Camera AG LEICA", "Leica" },
    { "M (Typ 240)", "M240" },
    { "Sinar eShutter_ Sinarback", "Sinarback" },
    { "SONY", "Sony" },
    { "Fujifilm X100", "Fujifilm FinePix X100" },
};

// Short model forms, only when the long names are not kept.
const Replacement kShortForms[] = {
    { "Sony NEX-", "Sony NEX" },
    { "ILCE-", "A" },
    { "ILCA-", "A" },
};

// "Mark IV" comes before "Mark II", which it would otherwise match.
const Replacement kCanon1DForms[] = {
    { "Canon EOS-1D", "CanonEOS1D" },
    { "Mark IV", "Mk4" },
    { "Mark III", "MKIII" },
    { "Mark II", "MKII" },
};
const Replacement kCanonEosForms[] = {
    { "Mark IV", "Mk4" },
    { "Mark III", "Mk3" },
    { "Mark II", "Mk2" },
};
const Replacement kCanonPowerShotForms[] = {
    { "Canon PowerShot", "Canon" },
    { "Mark II", "mkII" },
};

// Medium-format backs sold in two sizes under one name: the smaller side of
// the unreduced shot (pixels) tells them apart.
const char* const kTwoSizeBacks[] = { "Hasselblad H4D", "Hasselblad H5D" };
const int kTwoSizeLimit = 6500;

// Names cut to their common start.
const char* const kCutNames[] = { "Leaf AFi-II 7", "Leaf Aptus-II 10R" };

template <size_t N>
void replaceAll(QString& name, const Replacement (&table)[N])
{
    for (const Replacement& r : table)
        name.replace(QLatin1String(r.from), QLatin1String(r.to), Qt::CaseSensitive);
}

void appendSizeSuffix(QString& name, const QSize& size)
{
    for (const char* back : kTwoSizeBacks) {
        if (name == QLatin1String(back)) {
            name += qMin(size.width(), size.height()) < kTwoSizeLimit ? QStringLiteral("-50")
                                                                        : QStringLiteral("-60");
            return;
        }
    }
}

} // namespace

QString ox_Job::cameraName(const QString& make, const QString& model, const QSize& size, bool keepLongNames)
{
    QString name;
    if (!make.isEmpty() && !model.startsWith(make))
        name += make;
    if (!model.isEmpty()) {
        if (!name.isEmpty())
            name += QLatin1Char(' ');
        name += model;
    }
    appendSizeSuffix(name, size);
    for (const char* cut : kCutNames) {
        if (name.startsWith(QLatin1String(cut)))
            name = QLatin1String(cut);
    }

    static const QRegularExpression kNotInFileNames(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(kNotInFileNames, QStringLiteral("_"));
    replaceAll(name, kMakerForms);
    if (keepLongNames)
        return name;

    replaceAll(name, kShortForms);
    if (name.startsWith(QLatin1String("Canon EOS-1D")))
        replaceAll(name, kCanon1DForms);
    else if (name.startsWith(QLatin1String("Canon EOS")))
        replaceAll(name, kCanonEosForms);
    else if (name.startsWith(QLatin1String("Canon PowerShot")))
        replaceAll(name, kCanonPowerShotForms);
    return name;
}

QString ox_Job::cameraName() const
{
    return cameraName(cameraMake(), cameraModel(), imageOrgSize(), m_makesDCP);
}

QString ox_Job::cameraUniqueName() const
{
    QString name = m_chartImages[m_currentTarget].uniqueModel;
    if (name.isEmpty())
        return cameraName();
    appendSizeSuffix(name, imageOrgSize());
    return name;
}
