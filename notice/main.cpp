// MVQuelo: composing, saving and printing death notices.
#include "notice/QlMainForm.h"

int main(int argc, char** argv)
{
    return notice::RunMivoQuelo(argc, argv);
}
