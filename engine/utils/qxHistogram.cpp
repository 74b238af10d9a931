/*
 * Counts samples into bins, either of equal width or between given edges, and derives a bin range
 * from collected samples. A histogram is first given its range and bins by initialize, which
 * clears the counts, and then takes samples one by one. The adaptive builder works the other way
 * round: it stores samples along with their running sums, and only when asked to build does it fix
 * the range and replay the samples into a new histogram.
 */
#include "engine/utils/qxHistogram.h"

#include <cmath>

#include "engine/core/qxScalarMetaField.h"
#include "engine/utils/qxUtilsFields.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Utils
{

using namespace Qon::Core;

// ---- qxHistogramBase

static const qxVoidFunction intListFirst[] = {&qxIntList::dazRegister, nullptr};
QX_IMPLEMENT_UTILS_CLASS(qxHistogramBase, ::Qon::Core::qxObject, &qxHistogramBase::dazRegisterInitialize,
                         intListFirst)

void qxHistogramBase::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxHistogramBase, _bins, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    qxRestrictReference(declared.field(0), qxIntList::getClassTypeLazy(), true);
    declared.complete();
}

// The block grows when needed but is not shrunk here: going from 12 entries to 7 only lowers the
// count. Success is judged by reading the capacity again after the request.
void qxHistogramBase::resetBins(int count)
{
    if (_bins->getCapacity() < count)
        _bins->setCapacity(count, (int)sizeof(int));
    if (_bins->getCapacity() < count)
        return; // no memory: the histogram keeps its bins
    _bins->_count = count;
    _bins->setAll(0);
}

// ---- qxTHistogram

template <class T> void qxTHistogram<T>::userConstruct()
{
    // Two entries mean no regular bins, only the above and below counts. With the range still at 0
    // to 0, a sample of 5 goes to entry 0 and one of -5 to entry 1, so addSample works before
    // initialize.
    qxHistogramBase::userConstruct();
    if (_bins)
        resetBins(2);
}

template <class T> void qxTHistogram<T>::initialize(T minimum, T maximum, unsigned int binCount)
{
    resetBins((int)binCount + 2);
    _minValue = minimum;
    _maxValue = maximum;
    // Only the integer division needs the guard against zero bins. A floating-point one gives an
    // infinity or a NaN, which addSample does not read while there are just two entries.
    if constexpr (std::is_floating_point_v<T>)
        _binWidth = (maximum - minimum) / (T)binCount;
    else
        _binWidth = binCount ? (maximum - minimum) / (T)binCount : 0;
}

// With a range of 0 to 10 in 5 bins there are 7 entries and the width is 2: a sample of 7 goes to
// bin 3, 10 to entry 5 (above) and -1 to entry 6 (below).
template <class T> void qxTHistogram<T>::addSample(T value)
{
    int n = _bins->getCount();
    if (value >= _maxValue)
        ++(*_bins)[n - 2];
    else if (value < _minValue)
        ++(*_bins)[n - 1];
    else if (n - 2 > 0)
    {
        int bin;
        if constexpr (std::is_floating_point_v<T>)
        {
            // A NaN fails both range comparisons above and so gets this far.
            T q = (value - _minValue) / _binWidth;
            if (!(q >= 0)) // not a number: counted nowhere
                return;
            // The comparison is made in T before the cast, because converting a value too large
            // for int is undefined.
            bin = q >= (T)(n - 2) ? n - 3 : (int)q; // rounding never reaches the at-or-above count
        }
        else
        {
            // A range narrower than the bin count has width 0: spread by proportion instead.
            long long offset = (long long)value - _minValue;
            // The long long offset keeps wide int ranges from overflowing. For 0 to 3 in 6 bins
            // the width is 0, and a sample of 2 lands in bin 2 * 6 / 3 = 4. The divisor cannot be
            // 0, since the minimum <= value < the maximum here.
            bin = _binWidth > 0 ? (int)(offset / _binWidth)
                                : (int)(offset * (n - 2) / ((long long)_maxValue - _minValue));
            // The truncated width can leave a remainder, which the last bin takes: 0 to 10 in 3
            // bins has width 3, so a sample of 9 computes bin 3 and is moved to bin 2.
            if (bin > n - 3)
                bin = n - 3;
        }
        ++(*_bins)[bin];
    }
}

// The member bodies are visible only in this source, and the header declares these instantiations
// extern. A further element type needs a line in both places.
template class qxTHistogram<int>;
template class qxTHistogram<float>;

// ---- qxIntHistogram, qxFloatHistogram

#define QX_IMPLEMENT_HISTOGRAM(Name, Field)                                                                  \
    QX_IMPLEMENT_UTILS_CLASS(Name, qxHistogramBase, &Name::dazRegisterInitialize, nullptr)                   \
    void Name::dazRegisterInitialize()                                                                       \
    {                                                                                                        \
        static const qxFieldDeclaration fields[] = {                                                         \
            QX_FIELD(Name, _minValueQxb, Field),                                                             \
            QX_FIELD(Name, _maxValueQxb, Field),                                                             \
            QX_FIELD(Name, _binWidthQxb, Field),                                                             \
        };                                                                                                   \
        qxFieldDeclarations declared(_Meta, fields);                                                         \
        declared.complete();                                                                                 \
    }                                                                                                        \
    void Name::preWrite()                                                                                    \
    {                                                                                                        \
        qxHistogramBase::preWrite();                                                                         \
        _minValueQxb = _minValue;                                                                            \
        _maxValueQxb = _maxValue;                                                                            \
        _binWidthQxb = _binWidth;                                                                            \
    }                                                                                                        \
    void Name::postRead()                                                                                    \
    {                                                                                                        \
        _minValue = _minValueQxb;                                                                            \
        _maxValue = _maxValueQxb;                                                                            \
        _binWidth = _binWidthQxb;                                                                            \
        qxHistogramBase::postRead();                                                                         \
    }

// Only the Qxb members are registered as fields. A new range member therefore needs a shadow field
// and a copy in both preWrite and postRead. postRead restores the range before calling the base,
// so the base step already sees it.
QX_IMPLEMENT_HISTOGRAM(qxIntHistogram, qxIntMetaField)
QX_IMPLEMENT_HISTOGRAM(qxFloatHistogram, qxFloatMetaField)

#undef QX_IMPLEMENT_HISTOGRAM

// ---- qxNonUniformIntHistogram

QX_IMPLEMENT_UTILS_CLASS(qxNonUniformIntHistogram, qxIntHistogram,
                         &qxNonUniformIntHistogram::dazRegisterInitialize, intListFirst)

void qxNonUniformIntHistogram::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxNonUniformIntHistogram, _range, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    qxRestrictReference(declared.field(0), qxIntList::getClassTypeLazy(), false);
    declared.complete();
}

void qxNonUniformIntHistogram::initialize(const qxIntList* edges)
{
    if (!edges || edges->getCount() == 0)
        return; // no bins can be made without an edge
    // The list is shared, not copied: changing it later would shift the inner edges but not
    // _minValue and _maxValue, which are read once below.
    qxSetReference(this, k_range, const_cast<qxIntList*>(edges));
    int k = edges->getCount();
    _minValue = (*edges)[0];
    _maxValue = (*edges)[k - 1];
    // Edges 0, 5, 20 make 2 bins and 4 entries. A single edge makes no bins, and samples are only
    // split into above and below.
    resetBins(k + 1);
    // There is no common width; this class's addSample does not use the value.
    _binWidth = -1;
}

void qxNonUniformIntHistogram::addSample(int value)
{
    int n = _bins->getCount();
    if (value >= _maxValue)
        ++(*_bins)[n - 2];
    else if (value < _minValue)
        ++(*_bins)[n - 1];
    else if (n - 2 > 0)
    {
        // Binary search that keeps edge lo <= value < edge hi, which the two tests above establish
        // for the outermost edges. It ends when hi is lo + 1. With edges 0, 5, 20, 50 a sample of
        // 30 moves lo to 1, then to 2, and is counted in bin 2. Edges must ascend; of two equal
        // edges the later one wins, so the empty bin between them stays at 0.
        int lo = 0, hi = getBinCount(), mid = hi / 2;
        while (mid != lo)
        {
            if (value >= (*_range)[mid])
                lo = mid;
            else
                hi = mid;
            mid = (lo + hi) / 2;
        }
        ++(*_bins)[lo];
    }
}

// ---- qxMeanAndStandardDeviation

QX_IMPLEMENT_UTILS_CLASS(qxMeanAndStandardDeviation, ::Qon::Core::qxObject,
                         &qxMeanAndStandardDeviation::dazRegisterInitialize, nullptr)

void qxMeanAndStandardDeviation::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMeanAndStandardDeviation, _sigma, qxFloatMetaField),
        QX_FIELD(qxMeanAndStandardDeviation, _sigmaSq, qxFloatMetaField),
        QX_FIELD(qxMeanAndStandardDeviation, _sampleCount, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

// Despite its name, _sigma is the plain sum of the samples, not a deviation.
void qxMeanAndStandardDeviation::addSample(float value)
{
    ++_sampleCount;
    _sigma += value;
    _sigmaSq += value * value;
}

float qxMeanAndStandardDeviation::getMean() const
{
    return _sampleCount ? _sigma / (float)_sampleCount : 0.0f;
}

float qxMeanAndStandardDeviation::getStandardDeviation() const
{
    if (!_sampleCount)
        return 0.0f;
    float k = 1.0f / (float)_sampleCount;
    // Mean of the squares minus the square of the mean. Samples 1 and 3 give sums 4 and 10, so the
    // variance is (10 - 16 * 0.5) * 0.5 = 1.
    float variance = (_sigmaSq - _sigma * _sigma * k) * k;
    return variance > 0.0f ? std::sqrt(variance) : 0.0f;
}

void qxMeanAndStandardDeviation::reset()
{
    _sigma = 0.0f;
    _sigmaSq = 0.0f;
    _sampleCount = 0;
}

// ---- qxAdaptiveFloatHistogramBuilder

static const qxVoidFunction builderFirst[] = {&qxMeanAndStandardDeviation::dazRegister,
                                              &qxFloatList::dazRegister, &qxFloatHistogram::dazRegister,
                                              nullptr};
QX_IMPLEMENT_UTILS_CLASS(qxAdaptiveFloatHistogramBuilder, ::Qon::Core::qxObject,
                         &qxAdaptiveFloatHistogramBuilder::dazRegisterInitialize, builderFirst)

void qxAdaptiveFloatHistogramBuilder::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAdaptiveFloatHistogramBuilder, _meanAndSd, qxObjectRefMetaField),
        QX_FIELD(qxAdaptiveFloatHistogramBuilder, _samples, qxObjectRefMetaField),
        QX_FIELD(qxAdaptiveFloatHistogramBuilder, _histogram, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The indices follow the order of the table above, so inserting a field there means
    // renumbering these calls.
    qxRestrictReference(declared.field(0), qxMeanAndStandardDeviation::getClassTypeLazy(), true);
    qxRestrictReference(declared.field(1), qxFloatList::getClassTypeLazy(), true);
    qxRestrictReference(declared.field(2), qxFloatHistogram::getClassTypeLazy(), false);
    declared.complete();
}

// The sums and the list must cover the same samples, since the range comes from one and the counts
// from the other.
void qxAdaptiveFloatHistogramBuilder::addSample(float value)
{
    _meanAndSd->addSample(value);
    _samples->append(value);
}

void qxAdaptiveFloatHistogramBuilder::buildHistogram(unsigned int binCount)
{
    float mean = _meanAndSd->getMean();
    float d = _meanAndSd->getStandardDeviation();
    qxSmartPointer<qxFloatHistogram> histogram;
    histogram.adopt(qxFloatHistogram::_instantiateFromPool(nullptr));
    // Nothing has been cleared yet, so after a failed allocation the samples and the previous
    // histogram remain and the build can be repeated.
    if (histogram.isNull())
        return;
    qxSetReference(this, k_histogram, histogram);
    // Samples 1 and 3 have mean 2 and deviation 1, which gives a range of 0 to 4. Samples outside
    // the range are not lost but go to the above and below counts. If the deviation is 0, the
    // range is empty and no regular bin is filled.
    histogram->initialize(mean + d * -2.0f, (d + d) + mean, binCount);
    for (int i = 0; i < _samples->getCount(); ++i)
        histogram->addSample((*_samples)[i]);
    // The count drops to 0 before the block is cut down to four floats, so no counted element lies
    // beyond the new capacity.
    _samples->_count = 0;
    _samples->setCapacity(4, (int)sizeof(float));
    // Cleared together with the list; otherwise old samples would still shape the next range.
    _meanAndSd->reset();
}

} // namespace Qon::Utils
