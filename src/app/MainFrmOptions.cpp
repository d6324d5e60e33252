#include "MainFrm.h"

void TMain::ChooseFiletypeClick()
{
}

void TMain::HintClick()
{
}
