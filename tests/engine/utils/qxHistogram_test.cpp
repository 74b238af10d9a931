/*
 * Checks how float, int and non-uniform int histograms sort samples into bins, and how a builder
 * picks a range from the samples it has collected. A histogram keeps its counts in one list,
 * _bins: the regular bins first, then the count of samples above the range, then the count below
 * it. initialize fixes the range and bins before samples are added. For storage the range travels
 * in shadow fields, which preWrite fills and postRead copies back.
 */
#include "engine/utils/qxHistogram.h"

#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"
#include "tests/engine/utils/qxUtilsTest_helpers.h"

#include <cmath>

using namespace Qon;
using namespace Qon::Utils;

namespace
{
class qxHistogramTest : public qxUtilsEngineTest
{
};

template <class S> qxSmartPointer<S> make()
{
    qxSmartPointer<S> s;
    s.adopt(S::_instantiateFromPool(nullptr));
    return s;
}
} // namespace

TEST_F(qxHistogramTest, ANewHistogramHasOnlyTheTwoOutsideCounts)
{
    auto h = make<qxFloatHistogram>();
    ASSERT_FALSE(h.isNull());
    ASSERT_NE(h->_bins, nullptr);
    EXPECT_EQ(h->getBinCount(), 0);
    EXPECT_EQ(h->getAboveCount(), 0);
    EXPECT_EQ(h->getBelowCount(), 0);
}

TEST_F(qxHistogramTest, FloatSamplesGoToTheirBins)
{
    auto h = make<qxFloatHistogram>();
    h->initialize(0, 10, 5);
    EXPECT_EQ(h->getBinWidth(), 2.0f);
    EXPECT_EQ(h->getBinCount(), 5);
    struct Case
    {
        float value;
        int index;
    };
    // Bins include their lower edge and exclude the upper one. With width 2, 1.99 falls in bin 0
    // and 2 in bin 1, while 10 equals the maximum and counts as above, index 5. Index 6 takes what
    // lies below 0.
    const Case cases[] = {{0, 0}, {1.99f, 0}, {2, 1}, {9.99f, 4}, {10, 5}, {-0.01f, 6}, {1e9f, 5}};
    for (const Case& c : cases)
    {
        // Several cases share a bin, so the check compares against the count just before the
        // sample instead of a fixed number.
        int before = (*h->_bins)[c.index];
        h->addSample(c.value);
        EXPECT_EQ((*h->_bins)[c.index], before + 1) << c.value;
    }
    h->addSample(std::nanf("")); // counted nowhere
    int total = 0;
    for (int i = 0; i < h->_bins->getCount(); ++i)
        total += (*h->_bins)[i];
    // The sum covers the regular bins and both outside counts. Seven cases were added, so the NaN
    // must have changed none of them.
    EXPECT_EQ(total, 7);
}

TEST_F(qxHistogramTest, IntHistogramFollowsTheFloatRules)
{
    auto h = make<qxIntHistogram>();
    h->initialize(0, 10, 5);
    EXPECT_EQ(h->getBinWidth(), 2);
    const int values[] = {0, 1, 2, 9, 10, -1};
    const int bins[] = {0, 0, 1, 4, 5, 6};
    for (int k = 0; k < 6; ++k)
    {
        int before = (*h->_bins)[bins[k]];
        h->addSample(values[k]);
        EXPECT_EQ((*h->_bins)[bins[k]], before + 1) << values[k];
    }
    // A range narrower than the bin count.
    h->initialize(0, 3, 6);
    // The integer quotient 3 / 6 is 0, so a width of that kind cannot place the sample. By
    // proportion it belongs in 2 * 6 / 3 = 4.
    h->addSample(2);
    // Sample 9 had already raised bin 4 in the earlier setup; a count of 1 here also shows that
    // initialize starts from zero.
    EXPECT_EQ((*h->_bins)[4], 1);
}

TEST_F(qxHistogramTest, NonUniformEdges)
{
    qxSmartPointer<Core::qxIntList> edges;
    edges.adopt(Core::qxIntList::_instantiateFromPool(nullptr));
    // Three edges make two bins, [0, 10) and [10, 100).
    for (int e : {0, 10, 100})
        edges->append(e);
    auto h = make<qxNonUniformIntHistogram>();
    qxSmartPointer<Core::qxIntList> none;
    none.adopt(Core::qxIntList::_instantiateFromPool(nullptr));
    // An empty edge list is accepted and leaves no range and no regular bins, only the outside
    // counts.
    h->initialize(none);
    EXPECT_EQ(h->_range, nullptr);
    h->addSample(5); // no regular bins yet: at or above the maximum 0
    EXPECT_EQ(h->getAboveCount(), 1);
    EXPECT_EQ(h->getBinCount(), 0);
    h->initialize(edges);
    // The histogram holds the caller's list itself, not a copy of it.
    EXPECT_EQ(h->_range, edges.get());
    EXPECT_EQ(h->getBinCount(), 2);
    // With uneven bins there is no single width, and -1 is returned in its place.
    EXPECT_EQ(h->getBinWidth(), -1);
    struct Case
    {
        int value;
        int index;
    };
    // With two regular bins, index 2 is the above count and index 3 the below count.
    const Case cases[] = {{0, 0}, {9, 0}, {10, 1}, {99, 1}, {100, 2}, {-1, 3}};
    for (const Case& c : cases)
    {
        int before = (*h->_bins)[c.index];
        h->addSample(c.value);
        EXPECT_EQ((*h->_bins)[c.index], before + 1) << c.value;
    }
}

TEST_F(qxHistogramTest, ShadowFieldsCarryTheRangeThroughWriteAndRead)
{
    auto h = make<qxFloatHistogram>();
    h->initialize(-1, 3, 8);
    h->preWrite();
    EXPECT_EQ(h->_minValueQxb, -1.0f);
    EXPECT_EQ(h->_maxValueQxb, 3.0f);
    // (3 - (-1)) / 8 = 0.5.
    EXPECT_EQ(h->_binWidthQxb, 0.5f);
    auto read = make<qxFloatHistogram>();
    // The deep copy plays the part of a file: it carries the fields across, and postRead then
    // restores the working range from the shadow values.
    read->copy(h, Core::qxObject::kCopyDeep);
    read->postRead();
    EXPECT_EQ(read->getMinValue(), -1.0f);
    EXPECT_EQ(read->getMaxValue(), 3.0f);
    EXPECT_EQ(read->getBinWidth(), 0.5f);
    EXPECT_EQ(read->getBinCount(), 8);

    Core::qxMetaObject* meta = qxIntHistogram::getClassTypeSafe();
    EXPECT_EQ(meta->getParent(), qxHistogramBase::getClassMeta());
    EXPECT_NE(meta->getMetaField("_binWidthQxb"), nullptr);
    EXPECT_EQ(qxNonUniformIntHistogram::getClassTypeSafe()->getParent(), meta);
}

TEST_F(qxHistogramTest, PopulationStandardDeviation)
{
    auto s = make<qxMeanAndStandardDeviation>();
    // Without samples the result is 0 rather than the outcome of a division by zero.
    EXPECT_EQ(s->getStandardDeviation(), 0.0f);
    s->addSample(2);
    s->addSample(4);
    // The variance divides by the sample count: mean 3, squared distances 1 and 1, so 2 / 2 = 1.
    // Dividing by the count less one would give the root of 2.
    EXPECT_EQ(s->getStandardDeviation(), 1.0f);
    EXPECT_EQ(s->getMean(), 3.0f);
    s->reset();
    for (int i = 0; i < 3; ++i)
        s->addSample(0.1f); // rounding may make the variance a hair below 0
    // The root of a negative variance would be NaN, so such a variance must not reach the square
    // root unchanged.
    EXPECT_FALSE(std::isnan(s->getStandardDeviation()));
}

TEST_F(qxHistogramTest, BuilderAdaptsTheRangeAndStartsAgain)
{
    auto b = make<qxAdaptiveFloatHistogramBuilder>();
    ASSERT_NE(b->_meanAndSd, nullptr);
    ASSERT_NE(b->_samples, nullptr);
    EXPECT_EQ(b->_histogram, nullptr);
    b->addSample(2);
    b->addSample(2);
    b->buildHistogram(4);
    // Holding a reference keeps this histogram alive when the builder replaces it. It also keeps
    // its address from being reused, which makes the pointer comparison further down meaningful.
    qxSmartPointer<qxFloatHistogram> first = b->getHistogram();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->getMinValue(), 2.0f);
    EXPECT_EQ(first->getMaxValue(), 2.0f);
    EXPECT_EQ(first->getBinWidth(), 0.0f);
    // Equal samples give deviation 0 and the empty range [2, 2). Both samples are at the maximum,
    // so they count as above.
    EXPECT_EQ(first->getAboveCount(), 2);
    // Building consumes the samples: the statistics and the list are emptied for the next round,
    // while the list keeps its room for 4.
    EXPECT_EQ(b->_meanAndSd->_sampleCount, 0u);
    EXPECT_EQ(b->_samples->getCount(), 0);
    EXPECT_EQ(b->_samples->getCapacity(), 4);

    for (float v : {1.0f, 3.0f, 1.0f, 3.0f})
        b->addSample(v);
    b->buildHistogram(4); // mean 2, deviation 1: range [0, 4), width 1
    EXPECT_NE(b->getHistogram(), first.get());
    EXPECT_EQ(first->getAboveCount(), 2); // the earlier one stays as it was
    qxFloatHistogram* h = b->getHistogram();
    EXPECT_EQ(h->getMinValue(), 0.0f);
    EXPECT_EQ(h->getMaxValue(), 4.0f);
    // The range reaches two deviations either side of the mean, 2 - 2 to 2 + 2. With width 1 the
    // two 1s fall in bin 1 and the two 3s in bin 3.
    EXPECT_EQ(h->getCount(1), 2);
    EXPECT_EQ(h->getCount(3), 2);

    b->buildHistogram(2); // nothing collected: an empty histogram, no numbers that are not numbers
    EXPECT_EQ(b->getHistogram()->getMinValue(), 0.0f);
}
