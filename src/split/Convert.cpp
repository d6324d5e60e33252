#include "split/Convert.h"


Convert::Convert() = default;

Convert::~Convert() = default;

void Convert::ResizePieceSizes(int count)
{
    PieceSizes.resize(qMax(0, count) + 1, 0);
}
