#include "MainFrm.h"

void TMain::CreateUnsnabberFileClick()
{
}
