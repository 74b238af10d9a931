// Counting histograms with uniform or explicit bin edges, a running mean and standard deviation,
// and a builder whose histogram range adapts to the collected samples.
//
// The counts of n regular bins are n + 2 entries of _bins: 0 ... n - 1 the bins, n the samples at
// or above the maximum, n + 1 the samples below the minimum.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxObject.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Utils
{

class qxHistogramBase : public Core::qxObject
{
    QX_DECLARE_UTILS_CLASS(qxHistogramBase)
public:
    qxHistogramBase() {}

    int getBinCount() const { return _bins->getCount() - 2; }
    int getCount(int bin) const { return (*_bins)[bin]; }
    int getAboveCount() const { return (*_bins)[_bins->getCount() - 2]; }
    int getBelowCount() const { return (*_bins)[_bins->getCount() - 1]; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_bins = nullptr;

    Core::qxIntList* _bins;

protected:
    // count entries, all 0.
    void resetBins(int count);
};

// The bin range is kept in plain members; the int and float classes copy it to shadow fields for
// scene files (preWrite) and back (postRead).
template <class T> class qxTHistogram : public qxHistogramBase
{
public:
    qxTHistogram() : _minValue(), _maxValue(), _binWidth() {}

    void userConstruct() override;
    void initialize(T minimum, T maximum, unsigned int binCount);
    void addSample(T value);

    T getMinValue() const { return _minValue; }
    T getMaxValue() const { return _maxValue; }
    T getBinWidth() const { return _binWidth; }

protected:
    T _minValue;
    T _maxValue;
    T _binWidth;
};

extern template class qxTHistogram<int>;
extern template class qxTHistogram<float>;

#define QX_DECLARE_HISTOGRAM(Name, T)                                                                        \
    class Name : public qxTHistogram<T>                                                                      \
    {                                                                                                        \
        QX_DECLARE_UTILS_CLASS(Name)                                                                         \
    public:                                                                                                  \
        Name() {}                                                                                            \
        void preWrite() override;                                                                            \
        void postRead() override;                                                                            \
        static void dazRegisterInitialize();                                                                 \
        static inline Core::qxMetaField* k_minValueQxb = nullptr;                                            \
        static inline Core::qxMetaField* k_maxValueQxb = nullptr;                                            \
        static inline Core::qxMetaField* k_binWidthQxb = nullptr;                                            \
                                                                                                             \
        T _minValueQxb;                                                                                      \
        T _maxValueQxb;                                                                                      \
        T _binWidthQxb;                                                                                      \
    };

QX_DECLARE_HISTOGRAM(qxIntHistogram, int)
QX_DECLARE_HISTOGRAM(qxFloatHistogram, float)

#undef QX_DECLARE_HISTOGRAM

// Bins between ascending edges: k edges make k - 1 bins, bin i covering [edge i, edge i + 1).
class qxNonUniformIntHistogram : public qxIntHistogram
{
    QX_DECLARE_UTILS_CLASS(qxNonUniformIntHistogram)
public:
    qxNonUniformIntHistogram() {}

    // The histogram keeps a reference to the edges; a list without edges changes nothing.
    void initialize(const Core::qxIntList* edges);
    void addSample(int value);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_range = nullptr;

    Core::qxIntList* _range;
};

// Running sums of the samples and of their squares.
class qxMeanAndStandardDeviation : public Core::qxObject
{
    QX_DECLARE_UTILS_CLASS(qxMeanAndStandardDeviation)
public:
    qxMeanAndStandardDeviation() {}

    void addSample(float value);
    float getMean() const;
    // The population standard deviation; 0 without samples, and when rounding makes the variance
    // negative.
    float getStandardDeviation() const;
    void reset();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_sigma = nullptr;
    static inline Core::qxMetaField* k_sigmaSq = nullptr;
    static inline Core::qxMetaField* k_sampleCount = nullptr;

    float _sigma;
    float _sigmaSq;
    unsigned int _sampleCount;
};

// Collects float samples, then builds a histogram over the mean plus and minus two standard
// deviations and starts a new collection.
class qxAdaptiveFloatHistogramBuilder : public Core::qxObject
{
    QX_DECLARE_UTILS_CLASS(qxAdaptiveFloatHistogramBuilder)
public:
    qxAdaptiveFloatHistogramBuilder() {}

    void addSample(float value);
    // The result is _histogram, a new histogram each time.
    void buildHistogram(unsigned int binCount);
    qxFloatHistogram* getHistogram() const { return _histogram; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_meanAndSd = nullptr;
    static inline Core::qxMetaField* k_samples = nullptr;
    static inline Core::qxMetaField* k_histogram = nullptr;

    qxMeanAndStandardDeviation* _meanAndSd;
    Core::qxFloatList* _samples;
    qxFloatHistogram* _histogram;
};

} // namespace Qon::Utils
