#include <gtest/gtest.h>
#include "model/Records.h"
#include "model/Catalogue.h"

TEST (Records, DefaultBankEqualsClearedBank)
{
    auto a = std::make_unique<nib::Bank>();
    auto b = std::make_unique<nib::Bank>();
    b->slice[3].steps = 7;
    b->paint[2].lane[5].value[1] = 0.1f;
    b->user[1][2].type = 3;
    b->sliceLock = 5;
    EXPECT_FALSE (*a == *b);
    b->clear();
    EXPECT_TRUE (*a == *b);
}
