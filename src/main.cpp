// Vowcaster: start-up and shut-down only.
int main() { return 0; }
