/* A test fixture: the window and engine of the viewer. */
#ifndef APP_WINDOW_H
#define APP_WINDOW_H

#include <gtest/gtest.h>

#include "app/lectov_app.h"

/* The window and engine as main brings them up, with no modifier held. */
class AppWindow : public ::testing::Test {
  protected:
    Charactron *ctx = nullptr;

    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(LECTOV_WIDTH, LECTOV_HEIGHT, LECTOV_DEPTH,
                                   SDL_SWSURFACE | SDL_ANYFORMAT),
                  nullptr)
            << SDL_GetError();
        ctx = charactron_open(open_default_font(), NULL);
        ASSERT_NE(ctx, nullptr);
        SDL_SetModState(KMOD_NONE);
    }

    void TearDown() override {
        charactron_free(ctx);
        SDL_Quit();
    }
};

#endif
