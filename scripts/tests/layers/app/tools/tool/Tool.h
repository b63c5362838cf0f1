#pragma once
int Tool();
