#ifndef PATCHGRID_H
#define PATCHGRID_H

#include <vector>

#include "PatchGridIF.h"

// The one implementation of PatchGridIF; every member is a plain value, so the
// implicit copy is the copy the job's grid list makes.
class PatchGrid : public PatchGridIF
{
public:
    PatchGrid();
    ~PatchGrid() override = default;

    bool loadFromFile(const QString& path, const QString& fileName, int angle, const QPixmap* pixmap,
                      const PatchGridShot* shot = nullptr) override;
    bool saveToFile(const QString& path, const QString& fileName, int angle, bool append,
                    const PatchGridShot* shot = nullptr) const override;
    void setInitialPositions() override;
    void setOtherPositions(int index) override;
    void setTargetSize(unsigned int rows, unsigned int columns) override;
    void setCenterPoint() override;
    void setCorners(QPoint topLeft, QPoint topRight, QPoint bottomLeft, QPoint bottomRight) override;
    const QPoint& pos(int index) const override;
    void setPos(int index, QPoint p) override;
    void setPosInside(int index, QPoint p) override;
    bool noneSelected() const override;
    void setNoneSelected() override;
    bool selected(int index) const override;
    void setSelected(int index) override;
    void setStateOne() override;
    void setStateTwo() override;
    bool stateOne() const override;
    bool stateTwo() const override;
    void setImageSize(const QSize& size) override;
    void clone(const PatchGridIF* other) override;
    unsigned int rows() const override;
    unsigned int columns() const override;
    int width() const override;
    int height() const override;
    QPoint point(unsigned int column, unsigned int row) const override;
    QPoint point(QPoint topLeft, QPoint topRight, QPoint bottomLeft, QPoint bottomRight, float x, float y,
                 int quadrant) const override;
    void calcColorPoints(unsigned int column, unsigned int row, double factor) override;
    void calcRawColorPoints(const QTransform& transform) override;
    void calcColor(unsigned int column, unsigned int row, TargetIF* target, const RawImageIF* image,
                   bool c1Tif) override;
    void calcShading(unsigned int column, unsigned int row, TargetIF* target, const RawImageIF* image) override;
    QPoint colorPoint(int index) const override;

    static const int kPointCount = 9;
    static const int kColorPointCount = 4;

private:
    // Per-channel mean and the mean of the channels' deviations over the raw
    // colour points; false when no pixel was sampled (means then 0).
    bool sample(const RawImageIF& image, std::vector<double>& means, double& deviation) const;
    void setMidpoints();

    int width_;
    int height_;
    unsigned int rows_;
    unsigned int columns_;
    QPoint points_[kPointCount];
    bool selected_[kPointCount];
    int state_;
    QPoint colorPoints_[kColorPointCount];
    QPoint rawColorPoints_[kColorPointCount];
    int step_;
};

// Samples every patch of the target that is not ignored, cell by cell of the
// grid's rows and columns: the shot through toRaw, the converter's TIFF through
// toC1 when there is one (else null), and the shading of the white shot.
void samplePatchGrid(PatchGridIF* grid, TargetIF* target, const RawImageIF* chart, const RawImageIF* c1,
                     const RawImageIF* white, const QTransform& toRaw, const QTransform& toC1);

#endif // PATCHGRID_H
