/* A test fixture: the window and engine of the viewer. */
#ifndef TESTS_APP_WINDOW_H
#define TESTS_APP_WINDOW_H

#include <gtest/gtest.h>

#include "app/lectov_main.h"
#include "app_screens.h"

/* The window and engine as the program brings them up with its default
 * settings (no configuration file is read), with no modifier held. */
class AppWindow : public ::testing::Test {
  protected:
    Program program = {};
    Charactron *ctx = nullptr;

    /* Settings to open the window with; the defaults unless a test changes them. */
    virtual void settings(Settings *) {}

    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        settings_default(&program.settings);
        settings(&program.settings);
        ASSERT_EQ(window_open(&program.window, &program.settings), 0) << SDL_GetError();
        ctx = window_open_engine(&program.window, open_default_font());
        ASSERT_NE(ctx, nullptr);
        program.ctx = ctx;
        SDL_SetModState(KMOD_NONE);
    }

    /* May be called again, by a test that opens the window more than once. */
    void TearDown() override {
        screens_clear(&program);
        charactron_free(ctx);
        ctx = program.ctx = nullptr;
        window_close(&program.window);
        SDL_Quit();
    }
};

#endif
