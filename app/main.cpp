/* SDL.h renames main where SDL supplies the real entry point (Windows CE). */
#include <SDL.h>

#include "app/lectov_main.h"

int main(int argc, char **argv) {
    return lectov_main(argc, argv);
}
