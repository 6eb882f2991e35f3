#pragma once

#include "app/AppServices.h"

class Dashboard;
class QWidget;

// The composition root's wiring: who answers what each part of the dashboard says. The app's
// start and every test or tool that builds a dashboard go through here, so they all run with the
// same connections.

// Connects the dashboard with the parts it made: the drop area and the upload button to the
// upload side, the pairing to the upload side and the heartbeat, and what the touch receiver and
// the heartbeat report back to the dashboard.
void connectDashboard(Dashboard& dashboard);

// A new dashboard made from `services`, connected.
Dashboard* makeDashboard(const AppServices& services, QWidget* parent = nullptr);

// The app's first screen: the splash with its shipped hand-over delay, which then puts a
// dashboard made from `services` in its place.
QWidget* makeSplashScreen(AppServices services, QWidget* parent = nullptr);
