import { Component, type ErrorInfo, type ReactNode } from 'react';
import ErrorScreen from './ErrorScreen';

export default class ErrorBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('ErrorBoundary caught an error:', error, info);
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <ErrorScreen
        landmark
        image="/assets/images/error/500-light.svg"
        heading="Oops! Something Went Wrong"
        text="Try refreshing the page or go back to the homepage."
        homeLabel="Go to Home"
      />
    );
  }
}
