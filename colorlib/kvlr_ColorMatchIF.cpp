/*
 * Ties the abstract interface to the concrete kvlr_ColorMatch, so callers can create and test
 * colour matches knowing this header alone. The factories pass their arguments on unchanged to the
 * constructor that takes the same profile types, paths or profile objects in either position, and
 * return the new object as it is. The caller deletes it through the interface's virtual
 * destructor.
 */
#include "kvlr_ColorMatchIF.h"

#include "kvlr_ColorMatch.h"

kvlr_ColorMatchIF* kvlr_ColorMatchIF::createColorMatch()
{
    return new kvlr_ColorMatch();
}

kvlr_ColorMatchIF* kvlr_ColorMatchIF::createColorMatch(QString const& input, QString const& output,
                                                       eRenderingIntent intent)
{
    return new kvlr_ColorMatch(input, output, intent);
}

kvlr_ColorMatchIF* kvlr_ColorMatchIF::createColorMatch(QString const& input, kvlr_ColorProfileIF const& output,
                                                       eRenderingIntent intent)
{
    return new kvlr_ColorMatch(input, output, intent);
}

kvlr_ColorMatchIF* kvlr_ColorMatchIF::createColorMatch(kvlr_ColorProfileIF const& input, QString const& output,
                                                       eRenderingIntent intent)
{
    return new kvlr_ColorMatch(input, output, intent);
}

kvlr_ColorMatchIF* kvlr_ColorMatchIF::createColorMatch(kvlr_ColorProfileIF const& input,
                                                       kvlr_ColorProfileIF const& output, eRenderingIntent intent)
{
    return new kvlr_ColorMatch(input, output, intent);
}

void kvlr_ColorMatchIF::test()
{
    kvlr_ColorMatch::test();
}

void kvlr_ColorMatchIF::testCMYK()
{
    kvlr_ColorMatch::testCMYK();
}
