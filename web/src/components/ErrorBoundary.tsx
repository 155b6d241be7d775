import { Component, type ErrorInfo, type ReactNode } from 'react';
import HomeLink from './HomeLink';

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
      <main className="error-page">
        <img src="/assets/images/error/500-light.svg" alt="" />
        <h1>Oops! Something Went Wrong</h1>
        <p>Try refreshing the page or go back to the homepage.</p>
        <HomeLink>Go to Home</HomeLink>
      </main>
    );
  }
}
