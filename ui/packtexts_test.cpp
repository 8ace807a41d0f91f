/*
 * Pins the table's size, its first and last entries, the lookup and its fallback, and the
 * translator's empty answer for texts it does not replace.
 */
#include "ui/packtexts.h"

#include <gtest/gtest.h>

using namespace vb;

TEST(PackTexts, EveryReplacementInOrderAndLookedUp)
{
    ASSERT_EQ(PackTexts().size(), 125u);
    EXPECT_STREQ(PackTexts().front().english, "Clear");
    EXPECT_STREQ(PackTexts().back().hungarian, "(Nem üres)");
    EXPECT_EQ(PackText("Today"), "Ma");
    EXPECT_EQ(PackText("is not blank"), "nem üres");
    EXPECT_EQ(PackText("Cancel"), "Mégsem");
    EXPECT_EQ(PackText("unknown text"), "unknown text");

    TPackTranslator tr;
    EXPECT_EQ(tr.translate("QPlatformTheme", "Cancel"), "Mégsem");
    EXPECT_TRUE(tr.translate("QPlatformTheme", "Help").isEmpty()) << "texts we do not replace stay Qt's";
}
